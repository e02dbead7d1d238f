// The text of a file too large to hold, read a page at a time: the same bytes, line starts and
// edits as the text read whole, and a file shortened under it read as NUL and reported.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "document/TextFile.h"
#include "platform/LineBreaks.h"
#include "platform/PagedText.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "tests/support/TestMain.h"

namespace {

constexpr qsizetype kPage = PagedText::kPage;

// Lines of the given break up to about `size` bytes, numbered so that a line moved shows.
QByteArray Lines(qsizetype size, const char* lineBreak) {
    QByteArray text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i) {
        text += "line " + QByteArray::number(i) + " of a file read in pages" + lineBreak;
    }
    return text;
}

QByteArray RandomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Breaks and NULs often, so that every kind of break lies across page ends.
    const std::array<char, 7> some = {'\r', '\n', '\0', 'a', char(0xC3), char(0xA9), ' '};
    for (char& c : bytes) c = some[random.bounded(int(some.size()))];
    return bytes;
}

// Where each line of a text whose breaks are all CR LF starts.
std::vector<qsizetype> LineStartsOf(const QByteArray& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
        starts.push_back(i + 1);
    return starts;
}

// Every byte of the text, gone through as the editor's spans go through it.
QByteArray ReadBySpans(const PagedText& text) {
    QByteArray out;
    for (qsizetype pos = 0; pos < text.Size();) {
        const PagedText::Stretch s = text.Span(pos);
        out.append(s.data, s.size);
        pos += s.size;
    }
    return out;
}

class PagedTextTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString Write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("file.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static std::shared_ptr<PagedText> Open(const QString& path, qint64 from,
                                           PagedText::Index& index) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return PagedText::Open(fd, from, index);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Where a save in place keeps the old content, and the pages their own copy.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
    }

    void pagesReadAsTheWholeText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("from");
        // More pages than are kept, so that pages are let go and read again.
        QTest::newRow("LF lines") << Lines(20 * kPage, "\n") << 0;
        QTest::newRow("CR LF lines") << Lines(3 * kPage, "\r\n") << 0;
        QTest::newRow("lone CRs") << Lines(3 * kPage, "\r") << 0;
        QTest::newRow("a CR LF across a page's end")
            << QByteArray(kPage - 1, 'a') + "\r\n" + QByteArray(100, 'b') + "\n"
            << 0;
        QTest::newRow("a lone CR at a page's end")
            << QByteArray(kPage - 1, 'a') + "\r" + QByteArray(100, 'b') << 0;
        QTest::newRow("a line longer than two pages")
            << QByteArray(2 * kPage + 17, 'x') + Lines(kPage, "\n") << 0;
        QTest::newRow("breaks, NULs and high bytes at random") << RandomBytes(5 * kPage, 7) << 0;
        QTest::newRow("after a UTF-8 mark") << "\xEF\xBB\xBF" + Lines(2 * kPage, "\n") << 3;
        QTest::newRow("one byte") << QByteArray("\n") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void pagesReadAsTheWholeText() {
        QFETCH(QByteArray, file);
        QFETCH(int, from);
        const QString path = Write(file);
        QVERIFY(!path.isEmpty());
        PagedText::Index index;
        const std::shared_ptr<PagedText> text = Open(path, from, index);
        QVERIFY(text);
        const QByteArray content = file.mid(from);
        const QByteArray expected = NormalizeLineBreaks(content);
        QCOMPARE(text->Size(), expected.size());
        QVERIFY(ReadBySpans(*text) == expected);
        QByteArray copied(expected.size(), Qt::Uninitialized);
        text->CopyTo(0, copied.size(), copied.data());
        QVERIFY(copied == expected);
        QVERIFY(index.lineStarts == LineStartsOf(expected));
        const LineBreakCounts counts = CountLineBreaks(content);
        QCOMPARE(index.counts.crLf, counts.crLf);
        QCOMPARE(index.counts.lf, counts.lf);
        QCOMPARE(index.counts.cr, counts.cr);
        // Bytes here and there, far apart, as scrolling and searching take them.
        QRandomGenerator random(11);
        for (int i = 0; i < 2000 && !expected.isEmpty(); ++i) {
            const qsizetype pos = random.bounded(expected.size());
            if (text->At(pos) != expected[pos]) QFAIL(qPrintable(QString::number(pos)));
        }
        QVERIFY(!text->Shortened());
    }

    // The buffer over the pages and the buffer over the whole text take the same edits, at
    // pages' ends and across them, to the same text and lines.
    void editsMatchTheWholeText() {
        const QByteArray file = Lines(6 * kPage, "\n");
        const QString path = Write(file);
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        textedit::TextBuffer paged;
        paged.SetText(text, std::move(index.lineStarts));
        textedit::TextBuffer whole;
        whole.SetText(file);
        QCOMPARE(paged.Size(), whole.Size());
        QRandomGenerator random(5);
        const std::array<QByteArray, 4> insertions = {"x", "two\r\nlines",
                                                      QByteArray(3 * kPage / 2, 'y'), ""};
        for (int step = 0; step < 300; ++step) {
            qsizetype pos = random.bounded(whole.Size() + 1);
            if (step % 3 == 0) pos = std::min(whole.Size(), (pos / kPage) * kPage);  // a page end
            qsizetype length = step % 5 == 0 ? random.bounded(2 * kPage) : random.bounded(40);
            length = std::min(length, whole.Size() - pos);
            // Never inside a CR LF, as the editor never edits there.
            if (pos > 0 && whole.At(pos - 1) == '\r') --pos;
            if (pos + length < whole.Size() && whole.At(pos + length) == '\n') ++length;
            const QByteArray& bytes = insertions[static_cast<size_t>(step % 4)];
            paged.Replace(pos, length, bytes);
            whole.Replace(pos, length, bytes);
        }
        QVERIFY(paged.Read(0, paged.Size()) == whole.Read(0, whole.Size()));
        QVERIFY(paged.Shared().Joined() == whole.Shared().Joined());
        QCOMPARE(paged.LineCount(), whole.LineCount());
        for (qsizetype line = 0; line < whole.LineCount(); line += 97)
            QCOMPARE(paged.LineStart(line), whole.LineStart(line));
        QCOMPARE(paged.LineStart(whole.LineCount() - 1), whole.LineStart(whole.LineCount() - 1));
    }

    // A save in place over the very file the pages are read from (a file with a second link):
    // the pages are copied aside first, so the save reads the old text and not what it has
    // just written over it, and so does every read after it.
    void saveInPlaceOverItsOwnFile() {
        const QByteArray file = Lines(20 * kPage, "\n");
        const QString path = Write(file);
        const QString link = dir_.filePath(QStringLiteral("link.txt"));
        QFile::remove(link);
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) ==
                0);
        PagedText::Index index;
        std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        textedit::TextBuffer buffer;
        buffer.SetText(text, std::move(index.lineStarts));
        // More than a save gathers before it writes: the old text it needs lies behind what
        // it has written by then.
        const QByteArray inserted(3 * kPage, 'Z');
        buffer.Replace(0, 0, inserted);
        const TextSpans spans = [&buffer](const TextSpanVisitor& visit) {
            buffer.ForEachSpan(0, buffer.Size(), visit);
        };
        SaveDocumentFile(path, spans, LineBreak::Lf, {}, buffer.Paged());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == inserted + file);
        QCOMPARE(QFileInfo(link).size(), inserted.size() + file.size());  // the same file
        QVERIFY(buffer.Read(0, buffer.Size()) == inserted + NormalizeLineBreaks(file));
        QVERIFY(!text->Shortened());
    }

    // Another program cuts the file short: what it took reads as NUL, what is still there and
    // what was read before stays, the text keeps its size, and it is said once.
    void shortenedFileReadsAsNulAndIsReported() {
        const QByteArray file = Lines(20 * kPage, "\r\n");
        const QString path = Write(file);
        PagedText::Index index;
        const std::shared_ptr<PagedText> text = Open(path, 0, index);
        QVERIFY(text);
        int reports = 0;
        text->SetOnShortened([&reports] { ++reports; });
        QCOMPARE(text->At(10), file[10]);  // the first page, kept
        const qsizetype cut = 3 * kPage / 2;
        QVERIFY(::truncate(QFile::encodeName(path).constData(), cut) == 0);
        const QByteArray read = ReadBySpans(*text);
        QCOMPARE(read.size(), file.size());
        QVERIFY(text->Shortened());
        QCOMPARE(reports, 1);
        QVERIFY(read.left(cut) == file.left(cut));
        QVERIFY(read.mid(2 * kPage) == QByteArray(file.size() - 2 * kPage, '\0'));
        ReadBySpans(*text);
        QCOMPARE(reports, 1);
    }
};

}  // namespace

QUILLET_TEST_MAIN(PagedTextTest)
#include "test_paged_text.moc"
