// A file too large to read whole whose reading fails part-way, on the real main window, as a
// disk or a network share that goes away does: the editor says so once, and Ctrl+S asks
// before it writes the start it holds over the whole file. No offers another file instead.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "document/TextFile.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"
#include "tests/support/BrokenReads.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/ScriptedTestEnd.h"
#include "tests/support/TestMain.h"

namespace {

// A file of lines a little larger than the editor reads whole, so that it is read in pages.
qint64 WriteLargeFile(const QString& path) {
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "line " + QByteArray::number(i) + " of a file on a share that goes away\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return -1;
    const qint64 size = MaxDocumentBytes() + block.size();
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block) != block.size()) return -1;
    }
    return file.size();
}

}  // namespace

class ShortReadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedSeam> seam_;
    std::unique_ptr<QuilletForms> forms_;
    QString path_;
    qint64 size_ = 0;

    TMainForm& Main() { return *forms_->main; }
    void PressCtrlS() {
        QWidget* editor = forms_->FocusedEditor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    }
    void ExpectSaveOverQuestion(int answer) {
        seam_->ExpectMessageBox(
            path_ + QStringLiteral("\ncould not be read in full. Saving over it "
                                   "writes only the text that was read, and "
                                   "the rest of the file is lost.\nSave over "
                                   "it anyway?"),
            QStringLiteral("Confirm"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, answer);
    }
    // The file opened and its reading broken part-way, with the message that says so.
    void OpenAndBreakTheReading() {
        Main().LoadDocument(path_);
        QVERIFY(Main().RichEdit->Loading());
        QVERIFY(BreakReadsOf(path_) > 0);
        seam_->ExpectMessageBox(
            path_ + QStringLiteral("\ncould not be read in full. What could not "
                                   "be read is missing from the text or shows "
                                   "as NUL characters. Save asks before it "
                                   "writes the text over the file."),
            Application->Title(), MB_OK | MB_ICONWARNING, IDOK);
        QTRY_VERIFY_WITH_TIMEOUT(!Main().RichEdit->Loading(), 30000);
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        QVERIFY(Main().RichEdit->TextLength() < size_);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        path_ = dir_->filePath(QStringLiteral("share.log"));
        size_ = WriteLargeFile(path_);
        QVERIFY(size_ > MaxDocumentBytes());
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        Main().show();
    }
    void cleanup() {
        const QString failed = EndScriptedTest(forms_, seam_, dir_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // No, and then no other file either: nothing is written, and the file keeps its end.
    void noKeepsTheWholeFile() {
        OpenAndBreakTheReading();
        ExpectSaveOverQuestion(IDNO);
        seam_->ExpectSaveDialog([](TSaveDialog&) { return false; });
        PressCtrlS();
        QCOMPARE(QFileInfo(path_).size(), size_);
        QCOMPARE(DocPath, path_);
    }

    // No, and another file: the text read goes there, and that file is the document now,
    // saved again without a question.
    void noOffersAnotherFile() {
        OpenAndBreakTheReading();
        const QString other = dir_->filePath(QStringLiteral("start.log"));
        ExpectSaveOverQuestion(IDNO);
        seam_->ExpectSaveDialog([other](TSaveDialog& d) {
            d.FileName = other;
            return true;
        });
        PressCtrlS();
        QCOMPARE(QFileInfo(path_).size(), size_);
        QCOMPARE(DocPath, other);
        const qint64 saved = QFileInfo(other).size();
        QVERIFY(saved > 0 && saved < size_);
        PressCtrlS();
        QCOMPARE(QFileInfo(other).size(), saved);
    }

    // Yes: the file is written as the editor holds it, and is then the document's own.
    void yesWritesWhatWasRead() {
        OpenAndBreakTheReading();
        ExpectSaveOverQuestion(IDYES);
        PressCtrlS();
        const qint64 saved = QFileInfo(path_).size();
        QVERIFY(saved < size_);
        PressCtrlS();  // no question now
        QCOMPARE(QFileInfo(path_).size(), saved);
    }
};

QUILLET_TEST_MAIN(ShortReadTest)
#include "test_short_read.moc"
