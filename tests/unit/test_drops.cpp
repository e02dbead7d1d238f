// Drops on the real main window: files dropped on the editor or elsewhere on the window open
// as File, Open opens them, with the save prompt first; dropped text still goes in as text.
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileNames.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/ScriptedTestEnd.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

class DropsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedSeam> seam_;
    std::unique_ptr<QuilletForms> forms_;

    TMainForm& Main() { return *forms_->main; }
    QString Path(const QString& name) const { return dir_->filePath(name); }
    QWidget* EditorViewport() {
        auto* area = Main().RichEdit->findChild<QAbstractScrollArea*>();
        return area ? area->viewport() : nullptr;
    }

    // Drags the data onto the widget and drops it there, as a file manager does, then lets
    // what the drop started run. Returns whether the drop was taken.
    bool Drop(QWidget* target, const QMimeData& data) {
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents();
        return enter.isAccepted() && drop.isAccepted();
    }
    static std::unique_ptr<QMimeData> FilesData(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        // File managers send the names as text too.
        data->setUrls(urls);
        data->setText(urls.constFirst().toString());
        return data;
    }
    void ExpectPrompt(int answer) {
        seam_->ExpectMessageBox(u"Save Changes to:\n"_qs + DocTitle + u'?', u"Confirm"_qs,
                                MB_YESNOCANCEL | MB_ICONQUESTION, answer);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The document state outlives a window: each test starts with none.
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
        seam_ = std::make_unique<ScriptedSeam>();
        forms_ = std::make_unique<QuilletForms>();
        QVERIFY(forms_->FocusedEditor());
        QVERIFY(EditorViewport());
    }
    void cleanup() {
        const QString failed = EndScriptedTest(forms_, seam_, dir_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A file manager sends the bytes of a name that is not valid UTF-8 percent-encoded: the
    // file by those bytes opens, its stray byte shown as U+FFFD.
    void droppedNameNotUtf8Opens() {
        const QByteArray name = EncodeFileName(dir_->path()) + "/caf\xE9.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "dropped", 7), ssize_t(7));
        ::close(fd);
        // QTemporaryDir cannot name the file to remove it.
        const auto remove = qScopeGuard([&name] { ::unlink(name.constData()); });
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))});
        QVERIFY(Drop(EditorViewport(), *data));
        QCOMPARE(Main().RichEdit->Text(), QByteArray("dropped"));
        QCOMPARE(EncodeFileName(DocPath), name);
        QCOMPARE(Main().windowTitle(), u"caf\uFFFD.txt"_qs);
    }

    void droppedFileOpens_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the editor") << u"editor"_qs;
        QTest::newRow("on the status bar") << u"status bar"_qs;
        QTest::newRow("on the toolbar") << u"toolbar"_qs;
    }
    void droppedFileOpens() {
        QFETCH(QString, where);
        WriteBytes(Path(u"first.txt"_qs), "one\r\ntwo");
        WriteBytes(Path(u"second.txt"_qs), "other");
        QWidget* target = where == u"editor"_qs       ? EditorViewport()
                          : where == u"status bar"_qs ? static_cast<QWidget*>(Main().StatusBar)
                                                      : static_cast<QWidget*>(Main().ToolBar);
        // Two files: the first is the document.
        QVERIFY(Drop(target, *FilesData({Path(u"first.txt"_qs), Path(u"second.txt"_qs)})));
        QCOMPARE(Main().RichEdit->Text(), QByteArray("one\r\ntwo"));
        QCOMPARE(DocPath, Path(u"first.txt"_qs));
        QCOMPARE(DocTitle, u"first.txt"_qs);
        QCOMPARE(Main().windowTitle(), u"first.txt"_qs);
        QCOMPARE(DocModified, 0);
    }

    void modifiedDocumentAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("No: opened") << int(IDNO) << true;
        QTest::newRow("Cancel: kept") << int(IDCANCEL) << false;
    }
    void modifiedDocumentAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        WriteBytes(Path(u"dropped.txt"_qs), "dropped");
        TypeIntoEditor(Main(), u"typed"_qs);
        QCOMPARE(DocModified, 1);
        const QString titleBefore = DocTitle;
        ExpectPrompt(answer);
        QVERIFY(Drop(EditorViewport(), *FilesData({Path(u"dropped.txt"_qs)})));
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        QCOMPARE(Main().RichEdit->Text(), opened ? QByteArray("dropped") : QByteArray("typed"));
        QCOMPARE(DocTitle, opened ? u"dropped.txt"_qs : titleBefore);
        QCOMPARE(DocModified, opened ? 0 : 1);
    }

    void unreadableFileGivesTheOpenError() {
        const QString missing = Path(u"missing.txt"_qs);
        TypeIntoEditor(Main(), u"kept"_qs);
        ExpectPrompt(IDNO);
        seam_->ExpectErrorBox(u"Cannot open file "_qs + missing + u'.');
        QVERIFY(Drop(EditorViewport(), *FilesData({missing})));
        QCOMPARE(Main().RichEdit->Text(), QByteArray("kept"));
        QVERIFY(DocPath.isEmpty());
    }

    void droppedTextGoesInAsText() {
        Main().RichEdit->SetText("ab");
        QMimeData data;
        data.setText(u"file:///not/a/drop.txt"_qs);
        QVERIFY(Drop(EditorViewport(), data));
        QVERIFY(Main().RichEdit->Text().contains("file:///not/a/drop.txt"));
        QVERIFY(DocPath.isEmpty());
        // Text dropped outside the editor is no file: nothing opens.
        QVERIFY(!Drop(Main().StatusBar, data));
        QVERIFY(DocPath.isEmpty());
    }
};

QUILLET_TEST_MAIN(DropsTest)
#include "test_drops.moc"
