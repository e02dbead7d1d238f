// The editor control showing a large file while the rest of it is still being gone through:
// keys typed meanwhile go where they were typed and the file's text follows them, whatever needs
// the text to its end waits for it, and the rows of a wrapped view end up as for the text shown
// at once.
#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "platform/LineBreaks.h"
#include "platform/PagedText.h"
#include "platform/editor/RichEdit.h"
#include "tests/support/TestMain.h"

namespace {

constexpr qsizetype kPage = PagedText::kPage;

// Numbered lines of differing lengths, some longer than a wrapped row, about `size` bytes.
QByteArray Lines(qsizetype size) {
    QByteArray text;
    text.reserve(size + 400);
    for (int i = 0; text.size() < size; ++i) {
        text += "line " + QByteArray::number(i) + ' ' + QByteArray(i % 7 == 0 ? 300 : i % 40, 'w') +
                '\n';
    }
    return text;
}

}  // namespace

class TestRichEditLoading : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    QByteArray file_;

    // The file opened with its first page gone through, or all of it.
    std::shared_ptr<PagedText> Open(bool whole, LinePoints& lines) const {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        PagedText::Index index;
        auto text = PagedText::Open(fd, 0, file_.size(), PagedText::Form::Bytes, index,
                                    whole ? std::numeric_limits<qint64>::max() : kPage);
        lines = std::move(index.lines);
        return text;
    }

    // An editor on screen showing the file as it opens, with the progress it reports.
    struct Shown {
        TRichEdit edit;
        qint64 done = -1;
        qint64 total = -1;
    };
    void Show(Shown& shown, bool wrap, bool whole) const {
        shown.edit.resize(500, 400);
        shown.edit.SetWordWrap(wrap);
        shown.edit.OnLoadProgress = [&shown](qint64 done, qint64 total) {
            shown.done = done;
            shown.total = total;
        };
        shown.edit.show();
        LinePoints lines;
        std::shared_ptr<PagedText> text = Open(whole, lines);
        QVERIFY(text);
        QCOMPARE(text->Complete(), whole);
        shown.edit.SetText(std::move(text), std::move(lines));
        QCOMPARE(shown.edit.Loading(), !whole);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("large.txt"));
        file_ = Lines(40 * kPage);
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file_) == file_.size());
    }

    // Typed at the start while the rest comes in the background: the text is the typing, then
    // the whole file; undo takes back the typing alone.
    void typingWhileTheFileComesIn() {
        Shown shown;
        Show(shown, true, false);
        QTest::keyClicks(shown.edit.focusProxy(), QStringLiteral("typed "));
        QTest::keyClick(shown.edit.focusProxy(), Qt::Key_Return);
        QVERIFY(shown.edit.Loading());  // the parts join from the event loop, which runs next
        QTRY_VERIFY_WITH_TIMEOUT(!shown.edit.Loading(), 20000);
        QCOMPARE(shown.done, shown.total);
        QCOMPARE(shown.total, file_.size());
        const QByteArray expected = NormalizeLineBreaks(file_);
        QVERIFY(shown.edit.Text() == "typed \r\n" + expected);
        QCOMPARE(shown.edit.SelStart(), qsizetype(8));  // the caret stayed after the typing
        for (int i = 0; i < 8 && shown.edit.CanUndo(); ++i) shown.edit.Undo();
        QVERIFY(shown.edit.Text() == expected);
    }

    // Ctrl+End goes to the end of the file, not of what has come in so far, and what the
    // editor gives as its text is all of it, at once, without waiting for the event loop; Find
    // waits for the rest only when what has come in holds no match.
    void theEndWaitsForTheWholeFile() {
        const QByteArray expected = NormalizeLineBreaks(file_);
        {
            Shown shown;
            Show(shown, false, false);
            QTest::keyClick(shown.edit.focusProxy(), Qt::Key_End, Qt::ControlModifier);
            QVERIFY(!shown.edit.Loading());
            QCOMPARE(shown.edit.SelStart(), expected.size());
            QCOMPARE(shown.done, shown.total);
        }
        {
            Shown shown;
            Show(shown, false, false);
            QCOMPARE(shown.edit.TextLength(), expected.size());
            QVERIFY(shown.edit.Text() == expected);
        }
        {
            Shown shown;
            Show(shown, false, false);
            // Found in what has come in: at once, the rest still to come.
            QCOMPARE(shown.edit.FindText(QStringLiteral("LINE 5 w"), 0,
                                         std::numeric_limits<qsizetype>::max(), 0),
                     qsizetype(expected.indexOf("line 5 w")));
            QVERIFY(shown.edit.Loading());
            QCOMPARE(shown.edit.FindText(QStringLiteral("line 2000000"), 0,
                                         std::numeric_limits<qsizetype>::max(), stMatchCase),
                     qsizetype(-1));
            const qsizetype last = expected.lastIndexOf("line ");
            QCOMPARE(shown.edit.FindText(QString::fromLatin1(expected.mid(last, 12)), 0,
                                         std::numeric_limits<qsizetype>::max(), stMatchCase),
                     last);
        }
    }

    // The rows of a wrapped view, counted as the parts came in, are those of the whole file
    // shown at once: the scroll range ends at the same place.
    void wrappedRowsAsForTheWholeFile() {
        Shown whole;
        Show(whole, true, true);
        Shown parts;
        Show(parts, true, false);
        QTRY_VERIFY_WITH_TIMEOUT(!parts.edit.Loading(), 20000);
        const auto* wholeBar = whole.edit.findChild<QScrollBar*>();
        QVERIFY(wholeBar);
        QVERIFY(whole.edit.TextLength() == parts.edit.TextLength());
        // The vertical bars: each view's own, the one whose range counts rows.
        qsizetype wholeRows = -1;
        qsizetype partsRows = -1;
        for (auto* bar : whole.edit.findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical) wholeRows = bar->maximum();
        for (auto* bar : parts.edit.findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical) partsRows = bar->maximum();
        QVERIFY(wholeRows > file_.count('\n'));  // wrapped: more rows than lines
        QCOMPARE(partsRows, wholeRows);
    }

    // A read that fails half-way (the file's descriptor made a folder's under the loader): the
    // text ends where the file was gone through to, the failure is told once, nothing crashes.
    void aReadErrorEndsTheTextWhereItWasRead() {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        PagedText::Index index;
        std::shared_ptr<PagedText> text =
            PagedText::Open(fd, 0, file_.size(), PagedText::Form::Bytes, index, kPage);
        QVERIFY(text);
        const qsizetype first = text->Size();
        const int folder =
            ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        QVERIFY(::dup2(folder, fd) == fd);  // every read from here on fails
        ::close(folder);
        TRichEdit edit;
        int failures = 0;
        edit.OnReadFailed = [&failures] { ++failures; };
        edit.SetText(std::move(text), std::move(index.lines));
        QTRY_VERIFY_WITH_TIMEOUT(!edit.Loading(), 20000);
        QCOMPARE(failures, 1);
        QCOMPARE(edit.TextLength(), first);
        // What was read before cannot be read again either: it reads as NUL, as the bytes of
        // a file shortened under the editor do.
        QVERIFY(edit.Text() == QByteArray(first, '\0'));
    }

    // A copy from a text read in pages keeps the pages it lies in, not their bytes, and gives
    // the text as it was copied: after the document has gone on to another text, and pasted
    // into that one. So does a stretch around an edit, partly typed and partly in the pages.
    void aCopyFromPagesGivesTheTextAsCopied_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("all of it") << false;
        QTest::newRow("a stretch around a typed word") << true;
    }
    void aCopyFromPagesGivesTheTextAsCopied() {
        QFETCH(bool, edited);
        LinePoints lines;
        std::shared_ptr<PagedText> text = Open(true, lines);
        QVERIFY(text);
        TRichEdit edit;
        edit.SetText(std::move(text), std::move(lines));
        qsizetype from = 0;
        qsizetype length = edit.TextLength();
        if (edited) {
            edit.SetSelStart(3 * kPage);
            edit.SetSelText(QStringLiteral("typed "));
            from = 2 * kPage;
            length = 5 * kPage;
        }
        const QByteArray copied = edit.Text().mid(from, length);
        edit.SetSelStart(from);
        edit.SetSelLength(length);
        edit.CopyToClipboard();
        edit.SetText(QByteArray("new"));
        const QString shown =
            QString::fromLatin1(copied).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY(QGuiApplication::clipboard()->text() == shown);
        edit.SetSelStart(0);
        edit.PasteFromClipboard();
        QVERIFY(edit.Text() == copied + "new");
    }

    // Another program cuts the file short, and a read finds it so: that is told once the event
    // loop runs, unless the text has been replaced meanwhile, since it was the old file's loss.
    void aLossIsToldOnlyOfTheTextShown_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("still shown") << false;
        QTest::newRow("replaced before the report") << true;
    }
    void aLossIsToldOnlyOfTheTextShown() {
        QFETCH(bool, replaced);
        const QString path = dir_.filePath(QStringLiteral("cut.txt"));
        QFile::remove(path);
        QVERIFY(QFile::copy(path_, path));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        PagedText::Index index;
        std::shared_ptr<PagedText> text = PagedText::Open(
            fd, 0, file_.size(), PagedText::Form::Bytes, index, std::numeric_limits<qint64>::max());
        QVERIFY(text);
        TRichEdit edit;
        int told = 0;
        edit.OnSourceShortened = [&told] { ++told; };
        edit.SetText(std::move(text), std::move(index.lines));
        QVERIFY(::truncate(QFile::encodeName(path).constData(), kPage) == 0);
        QCOMPARE(edit.Text().size(), NormalizeLineBreaks(file_).size());  // read: found short
        if (replaced) edit.SetText(QByteArray("new"));
        QTest::qWait(100);
        QCOMPARE(told, replaced ? 0 : 1);
    }

    // A new text while the old file is still coming in: the old one's loading stops, and
    // nothing of it joins the new text.
    void aNewTextStopsTheLoading() {
        Shown shown;
        Show(shown, false, false);
        shown.edit.SetText(QByteArray("new"));
        QVERIFY(!shown.edit.Loading());
        // The progress shown is taken down: nothing is being read.
        QCOMPARE(shown.done, qint64(0));
        QCOMPARE(shown.total, qint64(0));
        QTest::qWait(200);
        QVERIFY(shown.edit.Text() == "new");
    }
};

QUILLET_TEST_MAIN(TestRichEditLoading)
#include "test_rich_edit_loading.moc"
