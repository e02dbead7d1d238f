/*
 * Turns the argument list into a TCommandLine, builds the text that answers the two informational
 * options, and writes that text out. ParseCommandLine prints nothing; the Action it returns is
 * what AnswerCommandLine takes. That function has CommandLineAnswer compose the text and turns the
 * outcome of the write into an exit code.
 */
#include "forms/CommandLine.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The first --help or --version ahead of a "--" decides at once and drops files already seen:
// "a.txt --help" gives Help with an empty FileName. An unknown option such as "-x" counts as a
// file, and so does a second "--".
TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    QStringList files;
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == u"--") {
            options = false;
        } else if (options && argument == u"--help") {
            line.Action = TCommandLineAction::Help;
            return line;
        } else if (options && argument == u"--version") {
            line.Action = TCommandLineAction::Version;
            return line;
        } else {
            files << argument;
        }
    }
    // Only the first file is opened.
    line.FileName = files.value(0);
    return line;
}

QString CommandLineAnswer(TCommandLineAction action, const QString& program) {
    const QString name = QFileInfo(program).fileName();
    if (action == TCommandLineAction::Version) {
        return name + u' ' + QStringLiteral(QUILLET_VERSION) + u'\n';
    }
    return QStringLiteral(
               "Usage: %1 [FILE]\n"
               "A small plain-text editor: opens FILE, if one is named, in its window.\n"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "  --         end of the options: the next argument is a file name even\n"
               "             when it begins with '-'\n"
               "\n"
               "Every other argument names a file; only the first is opened.\n")
        .arg(name);
}

int AnswerCommandLine(TCommandLineAction action, const QString& program) {
    const QByteArray text = CommandLineAnswer(action, program).toLocal8Bit();
    // Cleared so that an old error is not reported as the cause below.
    errno = 0;
    // fwrite may only fill the stdio buffer, so a full disk can first show at fflush.
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()),
                                     stdout) == static_cast<size_t>(text.size()) &&
                         std::fflush(stdout) == 0;
    if (written) return 0;
    const QByteArray name = QFileInfo(program).fileName().toLocal8Bit();
    std::fprintf(stderr, "%s: write error: %s\n", name.constData(),
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}
