// The file commands on the real main window: New, Open, Save, Save As, Exit, the close
// query and the save prompt, with every modal question answered and checked through the seam.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "forms/main/Stringslib.h"
#include "platform/Exception.h"
#include "platform/dialogs/MessageBox.h"
#include "tests/support/ByteCases.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherProcessLock.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/ScriptedTestEnd.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

// The title goes in as it stands, without a folder, so for the document at start the expected
// question is "Save Changes to:", a line break and "Noname.txt?".
QString PromptText(const QString& title) {
    return QStringLiteral("Save Changes to:\n") + title + QStringLiteral("?");
}

// What the window shows of the document.
struct DocState {
    QString caption;
    QString title;
    QString path;
    // Holds DocModified as a number: 0 for a clean document, 1 once it was typed into.
    int modified;
    // The defaulted comparison takes in each field, so a new field is compared at once, but
    // toString below has to be given it by hand.
    bool operator==(const DocState&) const = default;
};

// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// DocState. The text comes from QTest::toString, allocated for QCOMPARE to free once it has
// printed it.
char* toString(const DocState& s) {
    return QTest::toString(QStringLiteral("caption \"%1\", title \"%2\", path \"%3\", modified %4")
                               .arg(s.caption, s.title, s.path)
                               .arg(s.modified));
}

}  // namespace

// Each test queues the answers to the dialogs first and then triggers the command, because the
// command runs its dialogs before trigger() returns. The order of the Expect calls is the order in
// which the questions are to come.
class FileCommandsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;  // a fresh folder for each test
    std::unique_ptr<ScriptedSeam> seam_;
    // Members are destroyed in reverse order, so the forms would go before the seam they ask
    // through and the folder their files are in.
    std::unique_ptr<QuilletForms> forms_;

    // Usable between init() and cleanup(), while forms_ holds an object.
    TMainForm& Main() { return *forms_->main; }
    // Builds a name below the test's own folder and creates nothing, so it also serves for files
    // that must not exist.
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // The caption is read from the window and the rest from the globals, so one comparison shows
    // whether the two still agree.
    DocState State() { return {Main().windowTitle(), DocTitle, DocPath, DocModified}; }
    // This is the text as the editor holds it, with CR LF for each break whatever the file has;
    // "a\nb" on disk reads as "a\r\nb" here.
    QByteArray EditorText() { return Main().RichEdit->Text(); }

    // Queues one question and the button that answers it. A command that asks twice, as Exit does
    // after No, needs two calls.
    void ExpectPrompt(const QString& title, int answer) {
        // 0x23: Yes, No and Cancel with the question mark; no default-button bits, so Yes
        // is the default.
        seam_->ExpectMessageBox(PromptText(title), QStringLiteral("Confirm"), 0x23, answer);
    }
    // The path is captured by value because the handler runs after this function has returned.
    // presetSeen points at the caller's variable, which has to live until the dialog was shown.
    void ExpectSaveAs(const QString& path, QString* presetSeen = nullptr) {
        seam_->ExpectSaveDialog([path, presetSeen](TSaveDialog& d) {
            // The preset has to be read before the next line puts the chosen path in its place.
            if (presetSeen) *presetSeen = d.FileName;
            d.FileName = path;
            return true;
        });
    }
    void ExpectSaveAsCancelled(QString* presetSeen = nullptr) {
        seam_->ExpectSaveDialog([presetSeen](TSaveDialog& d) {
            if (presetSeen) *presetSeen = d.FileName;
            // False stands for Cancel. FileName is left as the program preset it, which
            // saveAsPresets relies on.
            return false;
        });
    }
    void ExpectOpen(const QString& path) {
        seam_->ExpectOpenDialog([path](TOpenDialog& d) {
            d.FileName = path;
            return true;
        });
    }

    // Opens a file with the given content through File, Open.
    void OpenFile(const QString& name, const QByteArray& content) {
        WriteBytes(Path(name), content);
        // This joins the queue behind what the caller expected already. With a modified document
        // the caller has to queue ExpectPrompt before calling OpenFile, since that question comes
        // before the dialog.
        ExpectOpen(Path(name));
        Main().Open1->trigger();
    }

    void ExpectDone() { QVERIFY2(seam_->Done(), qPrintable(seam_->Report())); }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // These globals outlive the window of the test before, so they are reset before the new
        // window is built and gives them its own values.
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
        DocLineBreak = LineBreak::Cr;  // the window sets it for its own document
        // The seam is made before the window that asks through it.
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        Main().show();
    }
    void cleanup() {
        // An empty string means that the test ended as it should; any other text becomes the
        // message of the failure.
        const QString failed = EndScriptedTest(forms_, seam_, dir_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The rows fix the rule that the name is whatever follows the last slash, and the whole path
    // where there is none.
    void stripDirectory_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("full path")
            << QStringLiteral("/home/ann/letter.txt") << QStringLiteral("letter.txt");
        QTest::newRow("bare name") << QStringLiteral("letter.txt") << QStringLiteral("letter.txt");
        QTest::newRow("empty") << QString() << QString();
        // Nothing follows the last slash, so the name is empty and not "dir".
        QTest::newRow("trailing slash") << QStringLiteral("dir/") << QString();
        QTest::newRow("backslash is a name character") << QStringLiteral("/x/C:\\Texts\\letter.txt")
                                                       << QStringLiteral("C:\\Texts\\letter.txt");
    }
    void stripDirectory() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(StripDirectory(path), name);
    }

    void startWithoutArgument() {
        // At start the caption shows the program while the title is already "Noname.txt"; the path
        // is empty, which makes the document untitled.
        QCOMPARE(State(), (DocState{"Quillet v1.0", "Noname.txt", "", 0}));
        QCOMPARE(EditorText(), QByteArray());
    }

    void promptNamesNonameWhileCaptionShowsProgram() {
        TypeIntoEditor(Main(), QStringLiteral("draft"));
        // No drops the draft, so New goes on without a save dialog, and none is queued.
        ExpectPrompt(QStringLiteral("Noname.txt"), IDNO);
        Main().New1->trigger();
        // After New the untitled document is called "Unknown.txt", no longer "Noname.txt", and the
        // caption now shows the title too.
        QCOMPARE(State(), (DocState{"Unknown.txt", "Unknown.txt", "", 0}));
        QCOMPARE(EditorText(), QByteArray());
    }

    void newOfCleanDocumentAsksNothing() {
        OpenFile(QStringLiteral("a.txt"), "text");
        // No prompt is queued, so a question asked here would be one the seam does not expect.
        Main().New1->trigger();
        QCOMPARE(State(), (DocState{"Unknown.txt", "Unknown.txt", "", 0}));
        QCOMPARE(EditorText(), QByteArray());
    }

    void openReplacesTextAndState() {
        TypeIntoEditor(Main(), QStringLiteral("old"));
        // Queued before OpenFile, because the question about the old text comes ahead of the open
        // dialog.
        ExpectPrompt(QStringLiteral("Noname.txt"), IDNO);
        OpenFile(QStringLiteral("opened.doc"), "line one\nline two");
        QCOMPARE(State(), (DocState{"opened.doc", "opened.doc", Path("opened.doc"), 0}));
        // The file has a bare LF; the editor holds the break as CR LF.
        QCOMPARE(EditorText(), QByteArray("line one\r\nline two"));
    }

    void openDialogShowsItsLastCompletedChoice() {
        OpenFile(QStringLiteral("picked.txt"), "p");
        // The marker tells a dialog that never came up from one that came up with an empty name.
        QString seen = QStringLiteral("<not asked>");
        seam_->ExpectOpenDialog([&seen](TOpenDialog& d) {
            seen = d.FileName;
            return false;
        });
        Main().Open1->trigger();
        QCOMPARE(seen, Path("picked.txt"));
    }

    // What the window system shows is the title exactly, whatever Qt would make of "[*]".
    void captionShowsTheTitleExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bySaveAs");
        // In a window title Qt takes "[*]" as the place of its modified mark and a doubled
        // "[*][*]" as a literal one. Runs of one, two and three marks therefore cover a live mark,
        // an escaped one and both together.
        for (const char* name : {"notes[*].txt", "[*]", "a[*][*]b.txt", "[*][*][*].txt"}) {
            const QString n = QString::fromUtf8(name);
            QTest::newRow(qPrintable(QStringLiteral("open ") + n)) << n << false;
            QTest::newRow(qPrintable(QStringLiteral("save as ") + n)) << n << true;
        }
    }
    void captionShowsTheTitleExactly() {
        QFETCH(QString, name);
        QFETCH(bool, bySaveAs);
        if (bySaveAs) {
            ExpectSaveAs(Path(name));
            Main().SaveAs1->trigger();
        } else {
            OpenFile(name, "text");
        }
        Main().setWindowModified(true);  // Qt's mark would show here if the title had one
        // A widget has no window handle until its native window exists; the show() in init()
        // creates it.
        QVERIFY(Main().windowHandle());
        // The handle's title is the text after Qt has dealt with its marks. windowTitle(), which
        // State() reads, would give back the string as it was set and hide a difference.
        QCOMPARE(Main().windowHandle()->title(), name);
        QCOMPARE(DocTitle, name);
    }

    void saveToExistingPathWritesWithoutDialog() {
        OpenFile(QStringLiteral("doc.txt"), "abc");
        // The caret is at the start after opening, so "X" lands before "abc" and the file becomes
        // "Xabc".
        TypeIntoEditor(Main(), QStringLiteral("X"));
        QVERIFY(QFile::remove(Path("doc.txt")));  // deleted meanwhile: made again
        QTest::keyClick(EditorKeyTarget(Main()), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(BytesOf(Path("doc.txt")), QByteArray("Xabc"));
        QCOMPARE(State(), (DocState{"doc.txt", "doc.txt", Path("doc.txt"), 0}));
    }

    void saveAsSetsStateAfterWriting() {
        TypeIntoEditor(Main(), QStringLiteral("new text"));
        // The target exists beforehand and no message box is queued, so the save has to replace it
        // without a question of its own.
        WriteBytes(Path("existing.txt"), "replaced without asking");
        QString preset = QStringLiteral("<not asked>");
        ExpectSaveAs(Path("existing.txt"), &preset);
        Main().SaveAs1->trigger();
        QCOMPARE(preset, QString());  // first use: empty
        QCOMPARE(BytesOf(Path("existing.txt")), QByteArray("new text"));
        QCOMPARE(State(), (DocState{"existing.txt", "existing.txt", Path("existing.txt"), 0}));
    }

    void saveAsPresets() {
        // A titled document presets its bare name.
        OpenFile(QStringLiteral("titled.txt"), "t");
        QString preset;
        // The handler leaves the full path in the dialog, and this is what the untitled document
        // below finds there.
        ExpectSaveAs(Path("chosen.txt"), &preset);
        Main().SaveAs1->trigger();
        QCOMPARE(preset, QStringLiteral("titled.txt"));
        // An untitled one keeps what the dialog held: the full path of its last completed use.
        Main().New1->trigger();
        ExpectSaveAsCancelled(&preset);
        Main().SaveAs1->trigger();
        QCOMPARE(preset, Path("chosen.txt"));
        // After a cancelled use, the name preset for it.
        OpenFile(QStringLiteral("other.txt"), "o");
        ExpectSaveAsCancelled(&preset);
        Main().SaveAs1->trigger();
        QCOMPARE(preset, QStringLiteral("other.txt"));
        Main().New1->trigger();
        ExpectSaveAsCancelled(&preset);
        Main().SaveAs1->trigger();
        // The cancelled dialog still held "other.txt", which had taken the place of the full path
        // of chosen.txt.
        QCOMPARE(preset, QStringLiteral("other.txt"));
    }

    void cancelledDialogsChangeNothing() {
        OpenFile(QStringLiteral("keep.txt"), "keep");
        TypeIntoEditor(Main(), QStringLiteral("+"));
        // Taken after typing, so the state to be kept includes a modified flag of 1.
        const DocState before = State();
        ExpectSaveAsCancelled();
        Main().SaveAs1->trigger();
        QCOMPARE(State(), before);
        // The prompt cancelled.
        ExpectPrompt(QStringLiteral("keep.txt"), IDCANCEL);
        Main().Open1->trigger();
        QCOMPARE(State(), before);
        // The open dialog cancelled after No.
        ExpectPrompt(QStringLiteral("keep.txt"), IDNO);
        seam_->ExpectOpenDialog([](TOpenDialog&) { return false; });
        Main().Open1->trigger();
        QCOMPARE(State(), before);
        // No gave leave to drop the typing, but the text goes only when another file is really
        // opened, so "+" is still there.
        QCOMPARE(EditorText(), QByteArray("+keep"));
        QCOMPARE(BytesOf(Path("keep.txt")), QByteArray("keep"));
    }

    void promptYesSavesThenGoesOn() {
        OpenFile(QStringLiteral("first.txt"), "1");
        TypeIntoEditor(Main(), QStringLiteral("more "));
        ExpectPrompt(QStringLiteral("first.txt"), IDYES);
        OpenFile(QStringLiteral("second.txt"), "2");
        // The document has a path, so Yes saves without a dialog, and it does so before the second
        // file replaces the text: "more " typed before "1".
        QCOMPARE(BytesOf(Path("first.txt")), QByteArray("more 1"));
        QCOMPARE(State(), (DocState{"second.txt", "second.txt", Path("second.txt"), 0}));
    }

    void promptYesOnUntitledRunsSaveAs() {
        TypeIntoEditor(Main(), QStringLiteral("untitled"));
        ExpectPrompt(QStringLiteral("Noname.txt"), IDYES);
        ExpectSaveAs(Path("named.txt"));
        Main().New1->trigger();
        QCOMPARE(BytesOf(Path("named.txt")), QByteArray("untitled"));
        // The state is that of the new document and not of named.txt, which shows that New went on
        // after the save.
        QCOMPARE(State(), (DocState{"Unknown.txt", "Unknown.txt", "", 0}));
    }

    // Yes, then the Save As dialog cancelled: the command stops and keeps the text.
    void cancelledSaveAfterYesStopsTheCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("New");
        QTest::newRow("Open") << QStringLiteral("Open");
        QTest::newRow("Exit") << QStringLiteral("Exit");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void cancelledSaveAfterYesStopsTheCommand() {
        QFETCH(QString, command);
        TypeIntoEditor(Main(), QStringLiteral("precious"));
        ExpectPrompt(QStringLiteral("Noname.txt"), IDYES);
        ExpectSaveAsCancelled();
        // The names must match those of the rows. With a name that fits none of these lines no
        // command would run and the queued questions would stay unasked.
        if (command == "New") Main().New1->trigger();
        if (command == "Open") Main().Open1->trigger();
        if (command == "Exit") Main().Exit1->trigger();
        if (command == "close") Main().close();
        QVERIFY(Main().isVisible());
        QCOMPARE(EditorText(), QByteArray("precious"));
        // The flag is still 1 and the path still empty, so a later command would ask about the
        // text again.
        QCOMPARE(State(), (DocState{"Quillet v1.0", "Noname.txt", "", 1}));
    }

    // After a first No, Exit puts the same question a second time, and the second answer decides:
    // Yes saves and closes, No closes without saving, Cancel keeps the window open. A first Yes or
    // Cancel settles it at once.
    void exitOutcomes_data() {
        QTest::addColumn<bool>("titled");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("saveAs");  // 0 no dialog, 1 completed, -1 cancelled
        QTest::addColumn<int>("second");  // 0: no second question
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        const int yes = IDYES, no = IDNO, cancel = IDCANCEL;
        QTest::newRow("Cancel") << true << cancel << 0 << 0 << false << false;
        QTest::newRow("Yes, titled") << true << yes << 0 << 0 << true << true;
        QTest::newRow("Yes, untitled, Save As completed") << false << yes << 1 << 0 << true << true;
        QTest::newRow("Yes, untitled, Save As cancelled")
            << false << yes << -1 << 0 << false << false;
        QTest::newRow("No, then Yes") << true << no << 0 << yes << true << true;
        QTest::newRow("No, then No") << true << no << 0 << no << true << false;
        QTest::newRow("No, then Cancel") << true << no << 0 << cancel << false << false;
    }
    void exitOutcomes() {
        QFETCH(bool, titled);
        QFETCH(int, first);
        QFETCH(int, saveAs);
        QFETCH(int, second);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const QString file = Path(titled ? "exit.txt" : "chosen.txt");
        if (titled) OpenFile(QStringLiteral("exit.txt"), "body");
        TypeIntoEditor(Main(), QStringLiteral("new "));
        const QString title = titled ? QStringLiteral("exit.txt") : QStringLiteral("Noname.txt");
        ExpectPrompt(title, first);
        // The expectations are queued in the order of the dialogs: first question, Save As where
        // there is one, second question.
        if (saveAs == 1) ExpectSaveAs(file);
        if (saveAs == -1) ExpectSaveAsCancelled();
        if (second != 0) ExpectPrompt(title, second);
        Main().Exit1->trigger();
        // Closing hides the window but the object lives on until cleanup(), so it can still be
        // asked.
        QCOMPARE(!Main().isVisible(), closed);
        const QByteArray expected = titled ? "new body" : "new ";
        if (saved) {
            QCOMPARE(BytesOf(file), expected);
        } else {
            // BytesOf gives "<unreadable>" for a file that is not there, so the untitled case
            // checks that nothing was written at all.
            QCOMPARE(BytesOf(file), titled ? QByteArray("body") : QByteArray("<unreadable>"));
        }
    }

    void closeBoxAsksOnce() {
        TypeIntoEditor(Main(), QStringLiteral("x"));
        // One question is enough for the close box, where Exit would ask again after No.
        ExpectPrompt(QStringLiteral("Noname.txt"), IDNO);
        Main().close();
        QVERIFY(!Main().isVisible());
    }

    void exitOfCleanDocumentAsksNothing() {
        Main().Exit1->trigger();
        QVERIFY(!Main().isVisible());
    }

    void toolbarButtonsRunTheFileCommands() {
        OpenFile(QStringLiteral("bar.txt"), "bar");
        TypeIntoEditor(Main(), QStringLiteral("tool"));
        Main().ToolButton3->trigger();  // Save
        // The typing goes in at the start: "tool" before "bar".
        QCOMPARE(BytesOf(Path("bar.txt")), QByteArray("toolbar"));
        Main().NewBtn->trigger();
        QCOMPARE(State(), (DocState{"Unknown.txt", "Unknown.txt", "", 0}));
        ExpectOpen(Path("bar.txt"));
        Main().ToolButton2->trigger();  // Open
        QCOMPARE(State(), (DocState{"bar.txt", "bar.txt", Path("bar.txt"), 0}));
    }

    void editorRoundTripsEveryByteCase_data() {
        AddByteCaseColumns();
        AddByteCaseRows();
    }
    // Opened and saved unchanged: a file of one style of break comes back byte for byte, a
    // mixed one in its most frequent style.
    void editorRoundTripsEveryByteCase() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, saved);
        OpenFile(QStringLiteral("case.txt"), file);
        QCOMPARE(EditorText(), text);
        // The length counts both bytes of a CR LF, so it has to equal the size of the text with
        // its breaks in the editor's form.
        QCOMPARE(Main().RichEdit->TextLength(), text.size());
        // Save has to write although nothing was typed; otherwise a file of mixed breaks would
        // stay mixed on disk.
        QTest::keyClick(EditorKeyTarget(Main()), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(BytesOf(Path("case.txt")), saved);
    }

    // Opened, typed into (a break among the typing), the typing removed, and saved.
    void editorRoundTripsEveryByteCaseAfterTyping_data() {
        AddByteCaseColumns();
        AddByteCaseRows();
    }
    void editorRoundTripsEveryByteCaseAfterTyping() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        OpenFile(QStringLiteral("case.txt"), file);
        QWidget* keys = EditorKeyTarget(Main());
        // Opening leaves the caret at the start, and the check of the last five bytes below needs
        // the typing at the end.
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        TypeIntoEditor(Main(), QStringLiteral("ab"));
        QTest::keyClick(keys, Qt::Key_Return);
        TypeIntoEditor(Main(), QStringLiteral("c"));
        // Five bytes: two letters, the two of the break, and "c".
        QCOMPARE(EditorText().right(5), QByteArray("ab\r\nc"));
        // Four presses take back "c", the break, "b" and "a"; the CR LF goes with a single press.
        for (int i = 0; i < 4; ++i) QTest::keyClick(keys, Qt::Key_Backspace);
        // The flag stays 1 although the text is again what was opened, since it records that there
        // was an edit and does not compare the texts.
        QCOMPARE(DocModified, 1);
        QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(BytesOf(Path("case.txt")), saved);
    }

    // A break typed into a document is written in its file's style; a new document's is LF,
    // and Save As keeps the style of the document it saves.
    void typedBreakIsWrittenInTheDocumentsStyle_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("LF file") << QByteArray("a\nb") << QByteArray("x\na\nb");
        QTest::newRow("CR LF file") << QByteArray("a\r\nb") << QByteArray("x\r\na\r\nb");
        QTest::newRow("CR file") << QByteArray("a\rb") << QByteArray("x\ra\rb");
        // There is no break to take a style from, so the typed one is written as LF, as in a new
        // document.
        QTest::newRow("file without a break") << QByteArray("ab") << QByteArray("x\nab");
    }
    void typedBreakIsWrittenInTheDocumentsStyle() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        OpenFile(QStringLiteral("in.txt"), file);
        TypeIntoEditor(Main(), QStringLiteral("x"));
        QTest::keyClick(EditorKeyTarget(Main()), Qt::Key_Return);
        ExpectSaveAs(Path("copy.txt"));
        Main().SaveAs1->trigger();
        QCOMPARE(BytesOf(Path("copy.txt")), saved);
        // The caret still stands behind the typed break, so "y" goes in just before "a".
        TypeIntoEditor(Main(), QStringLiteral("y"));
        Main().Save1->trigger();
        // Save now writes to copy.txt without a dialog, as Save As made it the document's path.
        // For the LF file 'a' is at index 2, so "x\na\nb" becomes the expected "x\nya\nb"; for CR
        // LF the index is 3.
        QCOMPARE(BytesOf(Path("copy.txt")), saved.insert(saved.indexOf('a'), 'y'));
    }

    void newDocumentIsWrittenWithLf() {
        // A CR LF file comes first so that its style would show in the saved bytes if New kept it.
        OpenFile(QStringLiteral("crlf.txt"), "a\r\nb\r\n");
        Main().New1->trigger();
        TypeIntoEditor(Main(), QStringLiteral("one"));
        QTest::keyClick(EditorKeyTarget(Main()), Qt::Key_Return);
        TypeIntoEditor(Main(), QStringLiteral("two"));
        ExpectSaveAs(Path("new.txt"));
        // Without a path, Save goes through the Save As dialog queued above.
        Main().Save1->trigger();
        QCOMPARE(BytesOf(Path("new.txt")), QByteArray("one\ntwo"));
    }

    void failedOpenKeepsTheDocumentsStyle() {
        OpenFile(QStringLiteral("cr.txt"), "a\rb");
        // OpenFile would create the file, so the dialog is queued directly with a name that was
        // never written.
        ExpectOpen(Path("missing.txt"));
        seam_->ExpectErrorBox(QStringLiteral("Cannot open file ") + Path("missing.txt") + u'.');
        Main().Open1->trigger();
        TypeIntoEditor(Main(), QStringLiteral("x"));
        QTest::keyClick(EditorKeyTarget(Main()), Qt::Key_Return);
        Main().Save1->trigger();
        // The failed open has left both the path and the style alone: the save goes to cr.txt, and
        // the typed break is a CR.
        QCOMPARE(BytesOf(Path("cr.txt")), QByteArray("x\ra\rb"));
    }

    void openedTextHasAFreshUndoHistory() {
        // The typing gives the old text something to undo, so a history that outlived the open
        // would be noticed.
        TypeIntoEditor(Main(), QStringLiteral("typed"));
        ExpectPrompt(QStringLiteral("Noname.txt"), IDNO);
        OpenFile(QStringLiteral("fresh.txt"), "fresh");
        QVERIFY(!Main().RichEdit->CanUndo());
    }

    void openFailureKeepsEverything_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QStringLiteral("no-such-file.txt");
        // On Linux this file can be opened, but reading it from the start fails because nothing is
        // mapped at address 0. That reaches the failure after a successful open, which a missing
        // file cannot.
        QTest::newRow("read error after open") << QStringLiteral("/proc/self/mem");
    }
    void openFailureKeepsEverything() {
        QFETCH(QString, path);
        OpenFile(QStringLiteral("kept.txt"), "kept");
        TypeIntoEditor(Main(), QStringLiteral("+"));
        const DocState before = State();
        ExpectPrompt(QStringLiteral("kept.txt"), IDNO);
        ExpectOpen(path);
        seam_->ExpectErrorBox(QStringLiteral("Cannot open file ") + path + u'.');
        // The path goes in as the row has it, without Path(), so that the message must name
        // exactly what the dialog returned.
        Main().Open1->trigger();
        QCOMPARE(State(), before);
        // The text is kept even though the prompt was answered No, so the old document may be
        // given up only after the new one has been read in full.
        QCOMPARE(EditorText(), QByteArray("+kept"));
    }

    void openOfFileLockedByAnotherProcessFails() {
        WriteBytes(Path("locked.txt"), "locked");
        // The lock lasts as long as this object, so it has to stay in scope past the trigger
        // below.
        const OtherProcessLock lock(Path("locked.txt"), OtherProcessLock::Mode::Exclusive);
        QVERIFY(lock.Held());
        ExpectOpen(Path("locked.txt"));
        seam_->ExpectErrorBox(QStringLiteral("Cannot open file ") + Path("locked.txt") + u'.');
        Main().Open1->trigger();
        QCOMPARE(State(), (DocState{"Quillet v1.0", "Noname.txt", "", 0}));
    }

    void saveAsFailureKeepsState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only target") << QStringLiteral("read-only.txt") << true;
        QTest::newRow("missing folder") << QStringLiteral("missing/new.txt") << false;
    }
    void saveAsFailureKeepsState() {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        if (readOnly) {
            WriteBytes(Path(name), "old");
            // The file is written first and loses its write permission afterwards; the other order
            // would stop the test's own write.
            QVERIFY(::chmod(QFile::encodeName(Path(name)).constData(), 0444) == 0);
        }
        OpenFile(QStringLiteral("mine.txt"), "mine");
        TypeIntoEditor(Main(), QStringLiteral("+"));
        const DocState before = State();
        ExpectSaveAs(Path(name));
        seam_->ExpectErrorBox(QStringLiteral("Cannot create file ") + Path(name) + u'.');
        Main().SaveAs1->trigger();
        QCOMPARE(State(), before);
        // The old file keeps its bytes, and for the missing folder neither the folder nor the file
        // is made.
        QCOMPARE(BytesOf(Path(name)), readOnly ? QByteArray("old") : QByteArray("<unreadable>"));
    }

    void failedSaveInPromptStopsTheCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << QStringLiteral("New");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void failedSaveInPromptStopsTheCommand() {
        QFETCH(QString, command);
        OpenFile(QStringLiteral("ro.txt"), "old");
        // Done after OpenFile, which has to write the file itself; from here on the program's own
        // save fails.
        QVERIFY(::chmod(QFile::encodeName(Path("ro.txt")).constData(), 0444) == 0);
        TypeIntoEditor(Main(), QStringLiteral("+"));
        // Yes followed by a failed save counts like Cancel: New must not clear the text and the
        // close box must not close the window.
        ExpectPrompt(QStringLiteral("ro.txt"), IDYES);
        seam_->ExpectErrorBox(QStringLiteral("Cannot create file ") + Path("ro.txt") + u'.');
        if (command == "New") Main().New1->trigger();
        if (command == "close") Main().close();
        QVERIFY(Main().isVisible());
        QCOMPARE(EditorText(), QByteArray("+old"));
        QCOMPARE(State(), (DocState{"ro.txt", "ro.txt", Path("ro.txt"), 1}));
        QCOMPARE(BytesOf(Path("ro.txt")), QByteArray("old"));
    }

    void writeErrorInMidSaveKeepsOldFileAndModifiedFlag() {
        OpenFile(QStringLiteral("big.txt"), "old content");
        // Typing sets the flag to 1, which the failed save has to leave standing.
        TypeIntoEditor(Main(), QStringLiteral("y"));
        // More than the limit below.
        Main().RichEdit->SetText(QByteArray(63, 'y').append("\r\n").repeated(4096));
        seam_->ExpectErrorBox(QStringLiteral("Failed to Save Stream."));
        // The child runs the command; its exit code says what it saw.
        const int code = RunWithFileSizeLimit(32 * 1024, [this] {
            Main().Save1->trigger();
            // A failed check in the child would not reach this process's test report, so each
            // outcome has its own code: 1 for a question left unasked, 2 for a cleared flag. As
            // the flag is checked first, 3 means that the caption, title or path differs.
            if (!seam_->Done()) return 1;
            if (DocModified != 1) return 2;
            return State() == DocState{"big.txt", "big.txt", Path("big.txt"), 1} ? 0 : 3;
        });
        QCOMPARE(code, 0);
        // The disk is shared with the child, so its failed save can be judged from here: the old
        // file must have survived whole.
        QCOMPARE(BytesOf(Path("big.txt")), QByteArray("old content"));
        // The child answered the error box; this process never asked it.
        seam_ = std::make_unique<ScriptedSeam>();
    }
};

QUILLET_TEST_MAIN(FileCommandsTest)
#include "test_file_commands.moc"
