#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "platform/shell/Application.h"

// The program's first argument for suites started as "quillet ARGUMENT". The application
// reads its arguments from this buffer each time they are asked for, so a test can name a
// different file before it builds the forms.
extern char g_commandLineArgument[4096];
void SetArgument(const QString& argument);
// The argument's exact bytes, for a name that is not valid UTF-8.
void SetArgumentBytes(const QByteArray& bytes);

// A test program's main for such suites; otherwise as QUILLET_TEST_MAIN.
#define QUILLET_TEST_MAIN_WITH_ARGUMENT(TestClass)                     \
    int main(int argc, char** argv) {                                  \
        QTemporaryDir settingsHome;                                    \
        qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit()); \
        qputenv("XDG_STATE_HOME", settingsHome.path().toLocal8Bit());  \
        int appArgc = 2;                                               \
        char name[] = "quillet";                                       \
        char* appArgv[] = {name, g_commandLineArgument, nullptr};      \
        TApplication app(appArgc, appArgv);                            \
        TestClass suite;                                               \
        return QTest::qExec(&suite, argc, argv);                       \
    }
