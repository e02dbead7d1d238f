// Text brought back at start with a file named on the command line: the file is opened only
// when nothing came back, or after the usual save prompt lets the text go.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalWriter.h"
#include "tests/support/CommandLineArgument.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"

class RecoveryCommandLineTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    // The document's path and modified mark live outside the forms and survive them, and the
    // journal folder is shared by the rows, so both are cleared for each row.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QDir(recovery::JournalFolder()).removeRecursively();
        DocPath.clear();
        DocModified = 0;
    }
    // Runs even when a check ended the test early, so the argument does not reach the next row.
    void cleanup() { SetArgument(QString()); }

    void fileAfterTextBroughtBack_data() {
        QTest::addColumn<int>("recoveryAnswer");  // to the start-up question
        QTest::addColumn<int>("saveAnswer");      // to the save prompt, 0 when none comes
        QTest::addColumn<bool>("fileOpened");
        QTest::newRow("Yes, then No: the file") << int(IDYES) << int(IDNO) << true;
        QTest::newRow("Yes, then Cancel: the text") << int(IDYES) << int(IDCANCEL) << false;
        QTest::newRow("No: the file, nothing asked") << int(IDNO) << 0 << true;
    }

    void fileAfterTextBroughtBack() {
        QFETCH(int, recoveryAnswer);
        QFETCH(int, saveAnswer);
        QFETCH(bool, fileOpened);
        const QString file = dir_->filePath(QStringLiteral("named.txt"));
        WriteBytes(file, "from the file\n");
        QByteArray typed;
        {
            // The first run starts without a file and plays the copy that ended badly. Its forms
            // are gone at the closing brace, before the second run starts.
            SetArgument(QString());
            ScriptedSeam seam;
            QuilletForms forms;
            QVERIFY(forms.FocusedEditor());
            TypeIntoEditor(*forms.main, QStringLiteral("unsaved words"));
            typed = forms.main->RichEdit->Text();
            // Puts the typed text on disk, as the copy below takes only what the journal file
            // holds. The copy has a name of its own and so stays whatever the closing window does
            // with its journal.
            forms.main->Journal().Flush();
            QVERIFY(QFile::copy(forms.main->Journal().Path(),
                                recovery::JournalFolder() + QStringLiteral("/left.journal")));
            DocModified = 0;
        }
        // The argument and the expected boxes have to be in place before the forms below are
        // built, because the questions come during that construction.
        SetArgument(file);
        ScriptedSeam seam;
        seam.ExpectMessageBox(QStringLiteral("Quillet did not close normally, and the unsaved "
                                             "text of Noname.txt was kept.\nBring it back?"),
                              QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION,
                              recoveryAnswer);
        // With 0 nothing is scripted, so a save prompt in the No row would fail the test.
        if (saveAnswer)
            seam.ExpectMessageBox(QStringLiteral("Save Changes to:\nNoname.txt?"),
                                  QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION,
                                  saveAnswer);
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->RichEdit->Text(),
                 fileOpened ? QByteArray("from the file\r\n") : typed);
        QCOMPARE(DocModified, fileOpened ? 0 : 1);
        QCOMPARE(DocPath, fileOpened ? file : QString());
        forms.main->Journal().Flush();
        const QStringList left =
            QDir(recovery::JournalFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
        // An opened file is unmodified and needs no journal; text kept after Cancel is still
        // unsaved and keeps one.
        QCOMPARE(left.size(), fileOpened ? 0 : 1);
        DocModified = 0;
    }
};

QUILLET_TEST_MAIN_WITH_ARGUMENT(RecoveryCommandLineTest)
#include "test_recovery_command_line.moc"
