#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"

// Ends a test that drove the window with its questions scripted: the window goes first, so
// that a question it asks as it closes is checked against the script too, then the seam and
// the test's folder. Returns what did not go as scripted, or an empty string.
QString EndScriptedTest(std::unique_ptr<QuilletForms>& forms, std::unique_ptr<ScriptedSeam>& seam,
                        std::unique_ptr<QTemporaryDir>& dir);
