// The real open and save dialogs of the main window, driven as a user drives them: the
// filter "All Files (*.*)" lists names without a dot too, a typed name that exists is taken as
// typed and the default extension only completes one that does not, and Save As starts in
// the folder of the document.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "forms/main/Stringslib.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

using DialogStep = std::function<void(QFileDialog&)>;

// The names the dialog's file list shows, once the folder has been read.
QStringList ListedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view) return {};
    QStringList names;
    // The folder is read in the background: wait until its rows have come.
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(50);
        const QModelIndex root = view->rootIndex();
        QStringList now;
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            now << view->model()->index(row, 0, root).data().toString();
        }
        now.sort();
        if (!now.isEmpty() && now == names) break;
        names = now;
    }
    return names;
}

// Types a name into the dialog's file name field and presses Return.
void TypeName(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setFocus();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Chooses the filter `steps` places down the list of file types, with the keyboard.
void ChooseFilterDown(QFileDialog& dialog, int steps) {
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    types->setFocus();
    for (int i = 0; i < steps; ++i) QTest::keyClick(types, Qt::Key_Down);
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QuilletForms> forms_;
    QString startFolder_;
    QStringList unexpected_;  // message boxes nobody asked for, closed by the watchdog

    TMainForm& Main() { return *forms_->main; }
    QString Path(const QString& name) const { return dir_->filePath(name); }

    // Runs `command` and, once a file dialog shows, `step` in it; the step must end the
    // dialog. Returns whether a file dialog showed. A message box that shows instead is
    // closed and recorded.
    bool WithFileDialog(QAction* command, const DialogStep& step) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !seen) {
                seen = true;
                step(*dialog);
                if (dialog->isVisible()) dialog->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                unexpected_ << box->text();
                box->reject();
            }
        });
        poll.start();
        command->trigger();
        return seen;
    }

    // Opens `typed` through the real open dialog, from the test's folder.
    void OpenTyped(const QString& typed) {
        QVERIFY(WithFileDialog(Main().Open1, [&](QFileDialog& d) {
            d.setDirectory(dir_->path());
            TypeName(d, typed);
        }));
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The current folder is elsewhere, so only the dialogs decide where names land.
        startFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        forms_ = std::make_unique<QuilletForms>();
        forms_->main->show();
        unexpected_.clear();
    }
    void cleanup() {
        forms_.reset();
        QDir::setCurrent(startFolder_);
        dir_.reset();
        QVERIFY2(unexpected_.isEmpty(), qPrintable(unexpected_.join(u'\n')));
    }

    void allFilesListsNamesWithoutADot() {
        for (const char* name : {"README", "Makefile", "notes.txt", "old.doc"}) {
            WriteBytes(Path(QString::fromLatin1(name)), name);
        }
        QString firstFilter, lastFilter;
        QStringList textFiles, allFiles;
        QVERIFY(WithFileDialog(Main().Open1, [&](QFileDialog& d) {
            d.setDirectory(dir_->path());
            firstFilter = d.selectedNameFilter();
            textFiles = ListedNames(d);
            ChooseFilterDown(d, 2);
            lastFilter = d.selectedNameFilter();
            allFiles = ListedNames(d);
        }));
        QCOMPARE(firstFilter, u"Text Files (*.txt)"_qs);
        QCOMPARE(textFiles, QStringList{u"notes.txt"_qs});
        QCOMPARE(lastFilter, u"All Files (*.*)"_qs);
        QCOMPARE(allFiles,
                 (QStringList{u"Makefile"_qs, u"README"_qs, u"notes.txt"_qs, u"old.doc"_qs}));
    }

    void typedNameOpens_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("exists without a dot")
            << QStringList{u"README"_qs, u"README.txt"_qs} << u"README"_qs << u"README"_qs;
        QTest::newRow("exists, with a .txt beside it")
            << QStringList{u"notes"_qs, u"notes.txt"_qs} << u"notes"_qs << u"notes"_qs;
        QTest::newRow("missing: the default extension")
            << QStringList{u"notes.txt"_qs} << u"notes"_qs << u"notes.txt"_qs;
        QTest::newRow("with its own extension")
            << QStringList{u"list.md"_qs, u"list.md.txt"_qs} << u"list.md"_qs << u"list.md"_qs;
    }
    void typedNameOpens() {
        QFETCH(QStringList, files);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        for (const QString& name : files) WriteBytes(Path(name), name.toLatin1());
        OpenTyped(typed);
        QCOMPARE(DocPath, Path(opened));
        QCOMPARE(Main().RichEdit->Text(), opened.toLatin1());
    }

    void typedNameSaves_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("exists without a dot") << u"Makefile"_qs << u"Makefile"_qs << u"Makefile"_qs;
        QTest::newRow("missing: the default extension")
            << QString() << u"letter"_qs << u"letter.txt"_qs;
    }
    void typedNameSaves() {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        if (!existing.isEmpty()) WriteBytes(Path(existing), "old");
        Main().RichEdit->SetText("new text");
        QVERIFY(WithFileDialog(Main().SaveAs1, [&](QFileDialog& d) {
            d.setDirectory(dir_->path());
            TypeName(d, typed);
        }));
        QCOMPARE(DocPath, Path(saved));
        QCOMPARE(BytesOf(Path(saved)), QByteArray("new text"));
        const QStringList written = QDir(dir_->path()).entryList(QDir::Files);
        QCOMPARE(written, QStringList{saved});
    }

    void saveAsStartsInTheDocumentsFolder() {
        QVERIFY(QDir().mkpath(Path(u"docs"_qs)));
        QVERIFY(QDir().mkpath(Path(u"elsewhere"_qs)));
        WriteBytes(Path(u"docs/letter.txt"_qs), "letter");
        OpenTyped(u"docs/letter.txt"_qs);
        QCOMPARE(DocPath, Path(u"docs/letter.txt"_qs));
        // The user looks into another folder with Open and gives up.
        QVERIFY(WithFileDialog(Main().Open1, [&](QFileDialog& d) {
            d.setDirectory(Path(u"elsewhere"_qs));
            d.reject();
        }));
        QString startFolder, presetName;
        QVERIFY(WithFileDialog(Main().SaveAs1, [&](QFileDialog& d) {
            startFolder = d.directory().absolutePath();
            presetName = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            d.reject();
        }));
        QCOMPARE(startFolder, QDir(Path(u"docs"_qs)).absolutePath());
        QCOMPARE(presetName, u"letter.txt"_qs);
    }
};

QUILLET_TEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"
