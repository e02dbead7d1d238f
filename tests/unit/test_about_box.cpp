// The about box: its text read anew from "About Quillet.txt" in the current folder at every
// showing, the errors, the memo left alone when the text is unchanged, and its position.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "forms/main/Stringslib.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

// Relative on purpose: it resolves against the current folder, which init() sets to a fresh
// temporary one, so the tests and the about box meet at the same file.
const QString kAboutFile = QStringLiteral("About Quillet.txt");

}  // namespace

// Every test starts with its own folder, seam and forms. The current folder belongs to the whole
// process, so init() and cleanup() must change and restore it as a pair.
class AboutBoxTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedSeam> seam_;
    std::unique_ptr<QuilletForms> forms_;
    QString startFolder_;

    TAboutForm& About() { return *forms_->about; }
    QString MemoText() { return About().Memo->toPlainText(); }

    // Chooses About; while the dialog shows, runs `whileShown`, then closes it with `close`
    // (OK by default). Returns whether the dialog was shown, modally.
    bool RunAbout(const std::function<void()>& whileShown = {},
                  const std::function<void()>& close = {}) {
        // Stays false when no dialog came up, which is how the error tests see a refused showing.
        bool shown = false;
        // Runs inside the dialog's own event loop once it is up, or right after the
        // command when no dialog came.
        QTimer::singleShot(0, &About(), [&] {
            // Visible alone is not enough: the box must also be the active modal window, so a
            // showing that does not block the main window counts as not shown.
            shown = About().isVisible() && QApplication::activeModalWidget() == &About();
            if (!shown) return;
            if (whileShown) whileShown();
            if (close) {
                close();
            } else {
                // A real click, so the button's own wiring is what closes the dialog.
                QTest::mouseClick(About().OKButton, Qt::LeftButton);
            }
        });
        // With a modal dialog this returns only after the dialog has closed, so the timer has to
        // be set beforehand.
        forms_->main->AboutMenu->trigger();
        // When no dialog came, the timer is still waiting. It must fire here, because its lambda
        // refers to locals of this call.
        QCoreApplication::processEvents();
        return shown && !About().isVisible();
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        startFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        // The seam is in place before the forms are built and, in cleanup(), outlives them.
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        forms_->main->show();
    }
    void cleanup() {
        forms_.reset();
        const bool done = seam_->Done();
        // The report is copied out before the seam goes, because the check that prints it comes
        // last.
        const QString report = seam_->Report();
        seam_.reset();
        QDir::setCurrent(startFolder_);
        dir_.reset();
        // A failing QVERIFY2 returns at once, so it stands after the current folder is restored
        // and the temporary one removed.
        QVERIFY2(done, qPrintable(report));
    }

    void definition() {
        QCOMPARE(About().windowTitle(), QStringLiteral("About"));
        QCOMPARE(About().size(), QSize(298, 285));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(About().minimumSize(), About().maximumSize());
        QCOMPARE(About().ProductName->text(), QStringLiteral("Quillet"));
        QCOMPARE(About().Version->text(), QStringLiteral("Version 1.0"));
        QVERIFY(About().Memo->isReadOnly());
        QCOMPARE(About().Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(About().Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Still empty after construction: the file is read when the box is shown, not when the
        // form is built.
        QVERIFY(About().Memo->toPlainText().isEmpty());
        QCOMPARE(About().OKButton->text(), QStringLiteral("OK"));
        QVERIFY(About().OKButton->isDefault());
        QCOMPARE(About().Memo->parentWidget(), About().Panel1);
        QCOMPARE(About().ProgramIcon->parentWidget(), About().Panel1);
        QVERIFY(!About().ProgramIcon->pixmap().isNull());
        QVERIFY(!About().isVisible());
    }

    void tabGoesFromMemoToOk() {
        WriteBytes(kAboutFile, "tab");
        QWidget* afterTab = nullptr;
        QVERIFY(RunAbout([&] {
            About().Memo->setFocus();
            QTest::keyClick(About().Memo, Qt::Key_Tab);
            // Taken while the dialog is open, before RunAbout() clicks OK and the focus can change
            // for that reason.
            afterTab = About().focusWidget();
        }));
        QCOMPARE(afterTab, About().OKButton);
    }

    void showsTheFileWithItsLineBreaks() {
        // Covers a lone CR, a lone LF, CR LF, and LF CR. The last is two breaks, so an empty line
        // follows "four" and the text has six blocks. The final two bytes are read as
        // Windows-1252: E9 is é and 80 is the euro sign.
        WriteBytes(kAboutFile, "one\rtwo\nthree\r\nfour\n\rsix\tend \xE9\x80");
        QString seen;
        QVERIFY(RunAbout([&] { seen = MemoText(); }));
        QCOMPARE(seen, QStringLiteral("one\ntwo\nthree\nfour\n\nsix\tend \u00E9\u20AC"));
        QCOMPARE(About().Memo->blockCount(), 6);
    }

    void textEndsAtFirstNul() {
        // The length is given because a plain literal would stop at the NUL: 6 + 1 + 3 + 1 + 5 =
        // 16 bytes.
        WriteBytes(kAboutFile, QByteArray("before\nNUL\0after", 16));
        QVERIFY(RunAbout());
        QCOMPARE(MemoText(), QStringLiteral("before\nNUL"));
    }

    void emptyFileShowsEmptyMemo() {
        // An empty file is valid text, so the dialog must appear and no error box is expected.
        WriteBytes(kAboutFile, "");
        QVERIFY(RunAbout());
        QCOMPARE(MemoText(), QString());
    }

    void changedFileShowsNewTextFromTheTop() {
        QByteArray lines;
        for (int i = 0; i < 200; ++i) lines += "line " + QByteArray::number(i) + "\n";
        WriteBytes(kAboutFile, lines);
        // Scrolled away from the top first; otherwise the 0 read at the second showing would prove
        // nothing.
        QVERIFY(RunAbout([&] { About().Memo->verticalScrollBar()->setValue(50); }));
        WriteBytes(kAboutFile, lines + "changed");
        int scroll = -1;
        QVERIFY(RunAbout([&] { scroll = About().Memo->verticalScrollBar()->value(); }));
        QVERIFY(MemoText().endsWith(QStringLiteral("changed")));
        QCOMPARE(scroll, 0);
    }

    void unchangedFileLeavesMemoAsTheUserLeftIt() {
        QByteArray lines;
        for (int i = 0; i < 200; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
        WriteBytes(kAboutFile, lines);
        QVERIFY(RunAbout([&] {
            QTextCursor c = About().Memo->textCursor();
            c.setPosition(10);
            // The anchor stays at 10 and the cursor goes to 20, so characters 10 to 19 are
            // selected.
            c.setPosition(20, QTextCursor::KeepAnchor);
            About().Memo->setTextCursor(c);
            // Set after the cursor, since placing the cursor may itself scroll the memo.
            About().Memo->verticalScrollBar()->setValue(40);
        }));
        // Written again with other line breaks: still the same text.
        QByteArray lfLines = lines;
        // The file's bytes now differ but the memo's text would not, so the comparison has to
        // ignore the kind of line break.
        lfLines.replace("\r\n", "\n");
        WriteBytes(kAboutFile, lfLines);
        int scroll = -1;
        QVERIFY(RunAbout([&] { scroll = About().Memo->verticalScrollBar()->value(); }));
        QCOMPARE(About().Memo->textCursor().selectionStart(), 10);
        QCOMPARE(About().Memo->textCursor().selectionEnd(), 20);
        QCOMPARE(scroll, 40);
    }

    void missingFileGivesErrorAndNoDialog() {
        // One good showing first, so there is an old text whose survival can be checked at the
        // end.
        WriteBytes(kAboutFile, "shown once");
        QVERIFY(RunAbout());
        QVERIFY(QFile::remove(kAboutFile));
        seam_->ExpectErrorBox(QStringLiteral("Cannot open file About Quillet.txt."));
        QVERIFY(!RunAbout());
        // Checked here as well as in cleanup(), so the first error box is known to have come
        // before the second is expected.
        QVERIFY(seam_->Done());
        // Another folder without the file, though one lies in the folder before.
        WriteBytes(kAboutFile, "here");
        QVERIFY(QDir().mkpath(QStringLiteral("other")));
        // The file lies in the parent folder, so this fails if the box remembers the folder it
        // read from before.
        QVERIFY(QDir::setCurrent(dir_->filePath(QStringLiteral("other"))));
        seam_->ExpectErrorBox(QStringLiteral("Cannot open file About Quillet.txt."));
        QVERIFY(!RunAbout());
        // A failed read leaves the memo's earlier text in place.
        QCOMPARE(MemoText(), QStringLiteral("shown once"));
    }

    void textBeyondCapacityIsRefused() {
        WriteBytes(kAboutFile, "small");
        QVERIFY(RunAbout());
        // Exactly the capacity, breaks counted as two, is taken; one byte more is not.
        const QByteArray line = QByteArray(61, 'x') + "\r\n";
        // Each line is 63 bytes. The division rounds down, and the next step fills the rest with
        // x: a capacity of 200 would give 3 lines, 189 bytes, and 11 more.
        QByteArray full = line.repeated(TAboutForm::kMemoCapacity / line.size());
        full += QByteArray(TAboutForm::kMemoCapacity - full.size(), 'x');
        QCOMPARE(full.size(), TAboutForm::kMemoCapacity);
        WriteBytes(kAboutFile, full);
        QVERIFY(RunAbout());
        const QString taken = MemoText();
        QVERIFY(taken.endsWith(u'x'));
        WriteBytes(kAboutFile, full + "z");
        seam_->ExpectErrorBox(QStringLiteral("Text exceeds memo capacity."));
        QVERIFY(!RunAbout());
        // The refused text must not replace the old one, not even in part.
        QCOMPARE(MemoText(), taken);
    }

    void centredFirstThenWhereItWasClosed() {
        WriteBytes(kAboutFile, "where");
        QPoint first;
        QSize outer;
        QVERIFY(RunAbout([&] {
            first = About().pos();
            outer = About().frameGeometry().size();
            // Moved only after the first position and the frame size have been read.
            About().move(17, 23);
        }));
        // Centred by its outer frame, title bar included.
        QVERIFY(outer.height() > About().height());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(first, QPoint((screen.width() - outer.width()) / 2,
                               (screen.height() - outer.height()) / 2));
        QPoint second;
        QVERIFY(RunAbout([&] { second = About().pos(); }));
        // The place where it was closed is kept, and the second showing does not centre it again.
        QCOMPARE(second, QPoint(17, 23));
    }

    void closeBoxClosesToo() {
        WriteBytes(kAboutFile, "x");
        DocModified = 0;
        // Passing a close action replaces the click on OK, so the close box's path is what gets
        // tested.
        QVERIFY(RunAbout({}, [&] { About().close(); }));
        QVERIFY(forms_->main->isVisible());
        // Closing the box must not mark the document as changed.
        QCOMPARE(DocModified, 0);
    }

    // Only OK and the close box close it: Esc, wherever the focus is, leaves it open.
    void escLeavesItOpen_data() {
        // Holds the widget's object name, by which findChild() looks it up.
        QTest::addColumn<QString>("focus");
        QTest::newRow("memo") << "Memo";
        QTest::newRow("OK button") << "OKButton";
    }
    void escLeavesItOpen() {
        QFETCH(QString, focus);
        WriteBytes(kAboutFile, "esc");
        bool openAfterEsc = false;
        QVERIFY(RunAbout([&] {
            auto* target = About().findChild<QWidget*>(focus);
            // On failure this leaves only the lambda. The flag then stays false, so the check
            // after RunAbout() fails as well.
            QVERIFY(target);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            // Recorded before RunAbout() clicks OK; afterwards the dialog is hidden whatever Esc
            // did.
            openAfterEsc = About().isVisible();
        }));
        QVERIFY(openAfterEsc);
    }
};

QUILLET_TEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
