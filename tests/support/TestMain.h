#pragma once

#include <QTest>

#include "platform/Application.h"

// A test program's main: the suite runs inside the editor's own application object, under
// the executable name "quillet", so the application title is "Quillet".
#define QUILLET_TEST_MAIN(TestClass)             \
    int main(int argc, char** argv) {            \
        int appArgc = 1;                         \
        char name[] = "quillet";                 \
        char* appArgv[] = {name, nullptr};       \
        TApplication app(appArgc, appArgv);      \
        TestClass suite;                         \
        return QTest::qExec(&suite, argc, argv); \
    }
