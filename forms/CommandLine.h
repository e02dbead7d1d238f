#pragma once

#include <QString>
#include <QStringList>

// What the editor's command line asks for. "--help" and "--version" are answered on standard
// output and end the run; "--" ends the options; every other argument names a file, and the
// first of them is opened at start.
enum class TCommandLineAction { Edit, Help, Version };

struct TCommandLine {
    TCommandLineAction Action = TCommandLineAction::Edit;
    QString FileName;  // empty when no file is named
};

// The arguments after the program's name, as given.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The text printed for --help or --version; `program` is the name the editor was started by.
QString CommandLineAnswer(TCommandLineAction action, const QString& program);

// Answers --help or --version on standard output. Returns the exit code: 0, or 1 when the
// answer could not be written (a message then goes to standard error).
int AnswerCommandLine(TCommandLineAction action, const QString& program);
