// The file named on the command line, opened while the main window is built.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "forms/CommandLine.h"
#include "forms/main/Stringslib.h"
#include "platform/shell/Application.h"
#include "tests/support/CommandLineArgument.h"
#include "tests/support/EditorTyping.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"

Q_DECLARE_METATYPE(TCommandLineAction)

class CommandLineTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString startFolder_;

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        startFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
        DocLineBreak = LineBreak::Cr;  // the window sets it for its own document
    }
    void cleanup() {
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
        QTest::newRow("relative name")
            << "start.txt"
            << "start.txt"
            << "start.txt"
            << "start.txt" << QByteArray("a\r\nb") << QString() << QByteArray("\na\nb");
        QTest::newRow("name with folder and blank")
            << "sub/my file.txt"
            << "my file.txt"
            << "my file.txt"
            << "sub/my file.txt" << QByteArray("a\r\nb") << QString() << QByteArray("\ra\rb");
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
        if (!error.isEmpty()) seam.ExpectErrorBox(error);
        QuilletForms forms;
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->windowTitle(), caption);
        QCOMPARE(DocTitle, title);
        QCOMPARE(DocPath, path);
        QCOMPARE(DocModified, 0);
        QCOMPARE(forms.main->RichEdit->Text(), text);
        if (path.isEmpty()) {
            QCOMPARE(DocLineBreak, LineBreak::Lf);
            return;
        }
        QTest::keyClick(EditorKeyTarget(*forms.main), Qt::Key_Return);
        forms.main->Save1->trigger();
        QCOMPARE(BytesOf(path), saved);
    }

    void parse_data() {
        using A = TCommandLineAction;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<TCommandLineAction>("action");
        QTest::addColumn<QString>("file");
        const auto row = [](const char* name, QStringList args, A action, const char* file) {
            QTest::newRow(name) << args << action << QString::fromUtf8(file);
        };
        row("nothing", {}, A::Edit, "");
        row("a file", {"a.txt"}, A::Edit, "a.txt");
        row("only the first file", {"a.txt", "b.txt"}, A::Edit, "a.txt");
        row("empty first argument", {"", "b.txt"}, A::Edit, "");
        row("--help", {"--help"}, A::Help, "");
        row("--version", {"--version"}, A::Version, "");
        row("--help after a file", {"a.txt", "--help"}, A::Help, "");
        row("the first answer wins", {"--version", "--help"}, A::Version, "");
        row("-- then --help", {"--", "--help"}, A::Edit, "--help");
        row("-- then a file", {"--", "a.txt"}, A::Edit, "a.txt");
        row("-- alone", {"--"}, A::Edit, "");
        row("-- twice", {"--", "--"}, A::Edit, "--");
        row("--help after --", {"a.txt", "--", "--help"}, A::Edit, "a.txt");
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
        QVERIFY(CommandLineAnswer(TCommandLineAction::Help, QStringLiteral("/usr/bin/quillet"))
                    .startsWith(QStringLiteral("Usage: quillet [FILE]\n")));
        QCOMPARE(CommandLineAnswer(TCommandLineAction::Version, QStringLiteral("./quillet")),
                 QStringLiteral("quillet 1.0\n"));
    }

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
