#pragma once

#include <QTemporaryDir>
#include <QTest>

#include "platform/shell/Application.h"

// A test program's main: the suite runs inside the editor's own application object, under
// the executable name "quillet", so the application title is "Quillet". The settings, the
// recovery journal and the copies an in-place save keeps go to a folder of the program's own,
// so no test reads or writes the user's real ones, and suites running side by side never share
// them; a test may still point elsewhere.
#define QUILLET_TEST_MAIN(TestClass)                                   \
    int main(int argc, char** argv) {                                  \
        QTemporaryDir settingsHome;                                    \
        qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit()); \
        qputenv("XDG_CACHE_HOME", settingsHome.path().toLocal8Bit());  \
        qputenv("XDG_STATE_HOME", settingsHome.path().toLocal8Bit());  \
        int appArgc = 1;                                               \
        char name[] = "quillet";                                       \
        char* appArgv[] = {name, nullptr};                             \
        TApplication app(appArgc, appArgv);                            \
        TestClass suite;                                               \
        return QTest::qExec(&suite, argc, argv);                       \
    }
