// The file named on the command line, opened while the main window is built.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "forms/CommandLine.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/FileNames.h"
#include "platform/shell/Application.h"
#include "tests/support/CommandLineArgument.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"

// Runs the program's start with different command lines and checks the window, the document
// globals and the files that result. init puts each test in a fresh temporary folder that is also
// the current folder, so relative names stay inside it, and cleanup undoes that. The tests that
// need a window set the argument and the expected dialogs first and build QuilletForms last,
// because the file is opened during that construction. They then type, save and compare bytes on
// disk. parse and answers need no window: they call the parser and the answer text directly.
Q_DECLARE_METATYPE(TCommandLineAction)

namespace {

// Writes a file whose name is exactly these bytes.
void WriteRaw(const QByteArray& name, const QByteArray& bytes) {
    // The name goes to the system call as raw bytes, with no QString on the way, so a byte such as
    // 0xE9 that is not valid UTF-8 reaches the folder unchanged.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY2(fd >= 0, name.constData());
    // A short write counts as a failure too, since the returned count must equal the full size.
    // Both sides are ssize_t because QCOMPARE wants one type.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// The bytes of the file named by these bytes, or "<unreadable>".
QByteArray ReadRaw(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // A marker rather than an empty array, so that a file that is missing does not compare equal
    // to one that is empty.
    if (fd < 0) return "<unreadable>";
    QByteArray bytes(4096, '\0');
    // One read into a fixed buffer: at most 4096 bytes come back, ample for the few bytes these
    // tests write.
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    // Cuts the buffer to what was read, or the zero filling would be compared as well. A failed
    // read gives -1, which becomes an empty result.
    bytes.resize(n < 0 ? 0 : n);
    return bytes;
}

// The names in the current folder, as bytes.
QList<QByteArray> FolderEntries() {
    QList<QByteArray> names;
    DIR* dir = ::opendir(".");
    // A folder that cannot be opened gives an empty list, which fails the callers' comparison with
    // a list of one name.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Copies the name, because the entry belongs to the directory stream and the next readdir
        // may overwrite it.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(dir);
    // The order is whatever readdir gives, so a caller that expects more than one name has to sort
    // first.
    return names;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString startFolder_;

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Taken before the folder changes, as cleanup needs it to find the way back.
        startFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        // These globals are not part of the window, so values left by an earlier test would still
        // be there for the next one.
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
        // A value that differs from the Lf expected for a new document, so startState can tell
        // that the window really set it.
        DocLineBreak = LineBreak::Cr;  // the window sets it for its own document
    }
    void cleanup() {
        // Leaves the temporary folder before dir_ removes it; otherwise the next init would ask
        // for the path of a current folder that is gone.
        QDir::setCurrent(startFolder_);
        SetArgument(QString());
        dir_.reset();
    }

    void startState_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("saved");  // after a typed break, in the file's style
        QTest::newRow("no argument")
            << QString() << "Quillet v1.0"
            << "Noname.txt" << QString() << QByteArray() << QString() << QByteArray();
        // The file holds a, LF, b. The editor holds every break as CR LF, hence the text column,
        // and saving turns both the old break and the typed one back into LF.
        QTest::newRow("relative name")
            << "start.txt"
            << "start.txt"
            << "start.txt"
            << "start.txt" << QByteArray("a\r\nb") << QString() << QByteArray("\na\nb");
        // The same with a file that uses a lone CR. The title is the last part of the name only,
        // while the path keeps the folder as given.
        QTest::newRow("name with folder and blank")
            << "sub/my file.txt"
            << "my file.txt"
            << "my file.txt"
            << "sub/my file.txt" << QByteArray("a\r\nb") << QString() << QByteArray("\ra\rb");
        // The argument carries the byte 0xE9 through DecodeFileName and the message must show it
        // as U+FFFD. Apart from the error box, the outcome is that of a start without argument.
        QTest::newRow("unreadable, not UTF-8")
            << DecodeFileName("missing\xE9.txt") << "Quillet v1.0"
            << "Noname.txt" << QString() << QByteArray()
            << QStringLiteral("Cannot open file missing\uFFFD.txt.") << QByteArray();
        QTest::newRow("unreadable") << "missing.txt"
                                    << "Quillet v1.0"
                                    << "Noname.txt" << QString() << QByteArray()
                                    << "Cannot open file missing.txt." << QByteArray();
    }
    void startState() {
        QFETCH(QString, argument);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(QByteArray, saved);
        QVERIFY(QDir().mkpath(QStringLiteral("sub")));
        WriteBytes(QStringLiteral("start.txt"), "a\nb");
        WriteBytes(QStringLiteral("sub/my file.txt"), "a\rb");
        SetArgument(argument);
        ScriptedSeam seam;
        // Has to be scripted before the window is built, since the box comes up inside the
        // constructor of forms.
        if (!error.isEmpty()) seam.ExpectErrorBox(error);
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->windowTitle(), caption);
        QCOMPARE(DocTitle, title);
        QCOMPARE(DocPath, path);
        QCOMPARE(DocModified, 0);
        QCOMPARE(forms.main->RichEdit->Text(), text);
        // Rows without a path have no file to save over, so they end with a check of the line
        // break a new document gets.
        if (path.isEmpty()) {
            QCOMPARE(DocLineBreak, LineBreak::Lf);
            return;
        }
        // The cursor is at the start after opening, so the typed break comes first: a, LF, b is
        // saved as LF, a, LF, b.
        QTest::keyClick(EditorKeyTarget(*forms.main), Qt::Key_Return);
        forms.main->Save1->trigger();
        QCOMPARE(BytesOf(path), saved);
    }

    void parse_data() {
        using A = TCommandLineAction;
        QTest::addColumn<QStringList>("arguments");
        // QTest can store this column because the enum is declared as a metatype at the top of the
        // file, which has to come before this use.
        QTest::addColumn<TCommandLineAction>("action");
        QTest::addColumn<QString>("file");
        const auto row = [](const char* name, QStringList args, A action, const char* file) {
            QTest::newRow(name) << args << action << QString::fromUtf8(file);
        };
        row("nothing", {}, A::Edit, "");
        row("a file", {"a.txt"}, A::Edit, "a.txt");
        row("only the first file", {"a.txt", "b.txt"}, A::Edit, "a.txt");
        // An empty first argument still takes the place of the file: b.txt is not moved up.
        row("empty first argument", {"", "b.txt"}, A::Edit, "");
        row("--help", {"--help"}, A::Help, "");
        row("--version", {"--version"}, A::Version, "");
        // The answer options count after a file name too, and the file is then dropped from the
        // result.
        row("--help after a file", {"a.txt", "--help"}, A::Help, "");
        row("the first answer wins", {"--version", "--help"}, A::Version, "");
        // After -- nothing is an option any more, so --help becomes the name of a file.
        row("-- then --help", {"--", "--help"}, A::Edit, "--help");
        row("-- then a file", {"--", "a.txt"}, A::Edit, "a.txt");
        row("-- alone", {"--"}, A::Edit, "");
        // Only the first -- is a separator; the second is itself the file name.
        row("-- twice", {"--", "--"}, A::Edit, "--");
        // The file may stand before the separator. What follows -- is neither an option nor a
        // replacement for a.txt.
        row("--help after --", {"a.txt", "--", "--help"}, A::Edit, "a.txt");
        // Options that Qt itself would take from the arguments have to come through as plain file
        // names.
        row("Qt's -reverse", {"-reverse"}, A::Edit, "-reverse");
        row("Qt's -display", {"-display", "nosuch"}, A::Edit, "-display");
        row("an unknown option", {"--nosuch"}, A::Edit, "--nosuch");
        row("-h is a file", {"-h"}, A::Edit, "-h");
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(TCommandLineAction, action);
        QFETCH(QString, file);
        const TCommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.Action, action);
        QCOMPARE(line.FileName, file);
    }

    void answers() {
        // The program is passed with its folder but must appear without it. Only the first line of
        // the help is compared, so the rest can change freely.
        QVERIFY(CommandLineAnswer(TCommandLineAction::Help, QStringLiteral("/usr/bin/quillet"))
                    .startsWith(QStringLiteral("Usage: quillet [FILE]\n")));
        QCOMPARE(CommandLineAnswer(TCommandLineAction::Version, QStringLiteral("./quillet")),
                 QStringLiteral("quillet 1.0\n"));
    }

    // A name that is not valid UTF-8 names the file by its bytes: the caption shows the stray
    // byte as U+FFFD, and Save writes that same file.
    void nameNotUtf8IsOpenedAndSavedByItsBytes() {
        const QByteArray name("caf\xE9.txt");
        WriteRaw(name, "old");
        // QTemporaryDir cannot name the file to remove it.
        const auto remove = qScopeGuard([&name] { ::unlink(name.constData()); });
        SetArgumentBytes(name);
        ScriptedSeam seam;
        QuilletForms forms;
        QCOMPARE(forms.main->windowTitle(), QStringLiteral("caf\uFFFD.txt"));
        // The title has lost the byte to U+FFFD, but DocPath has not: encoding it gives 0xE9 back,
        // and that is what lets Save find the file.
        QCOMPARE(EncodeFileName(DocPath), name);
        QCOMPARE(forms.main->RichEdit->Text(), QByteArray("old"));
        TypeIntoEditor(*forms.main, QStringLiteral("1"));
        forms.main->Save1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(ReadRaw(name), QByteArray("1old"));
        // A save under the displayed name would leave a second file here, even if the first had
        // the right content.
        QCOMPARE(FolderEntries(), QList<QByteArray>{name});
    }

    // Save As offers the name as it reads; accepting it writes the same file, not a new one
    // named with U+FFFD.
    void nameNotUtf8IsSavedAsTheNameShown() {
        const QByteArray name("caf\xE9.txt");
        WriteRaw(name, "old");
        // The guard runs even when a check returns early, and after seam and forms are destroyed.
        // The name is relative, which works because cleanup changes the folder only later.
        const auto remove = qScopeGuard([&name] { ::unlink(name.constData()); });
        SetArgumentBytes(name);
        ScriptedSeam seam;
        QuilletForms forms;
        QString preset;
        // The full path, as the dialog gives back the name the user accepted.
        seam.ExpectSaveDialog([&preset](TSaveDialog& d) {
            // Records what the dialog was offered and returns it as the accepted name, which is a
            // user pressing Save without editing.
            preset = d.InitialDir + u'/' + d.FileName;
            d.FileName = preset;
            return true;
        });
        TypeIntoEditor(*forms.main, QStringLiteral("2"));
        forms.main->SaveAs1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        // The dialog really shows U+FFFD, so the program has to map this text back to the original
        // bytes for the next check to pass.
        QCOMPARE(preset, QDir::currentPath() + QStringLiteral("/caf\uFFFD.txt"));
        QCOMPARE(ReadRaw(name), QByteArray("2old"));
        QCOMPARE(FolderEntries(), QList<QByteArray>{name});
        QCOMPARE(forms.main->windowTitle(), QStringLiteral("caf\uFFFD.txt"));
    }

    // DocPath keeps the relative name, and its meaning follows the current folder. After the move
    // to elsewhere, Save creates elsewhere/start.txt with "new old" and leaves the opened file at
    // "old".
    void relativePathIsResolvedAgainAtSave() {
        WriteBytes(QStringLiteral("start.txt"), "old");
        SetArgument(QStringLiteral("start.txt"));
        ScriptedSeam seam;
        QuilletForms forms;
        QCOMPARE(DocPath, QStringLiteral("start.txt"));
        QVERIFY(QDir().mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QDir::setCurrent(dir_->filePath(QStringLiteral("elsewhere"))));
        TypeIntoEditor(*forms.main, QStringLiteral("new "));
        forms.main->Save1->trigger();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(BytesOf(dir_->filePath(QStringLiteral("elsewhere/start.txt"))),
                 QByteArray("new old"));
        QCOMPARE(BytesOf(dir_->filePath(QStringLiteral("start.txt"))), QByteArray("old"));
    }
};

QUILLET_TEST_MAIN_WITH_ARGUMENT(CommandLineTest)

#include "test_command_line.moc"
