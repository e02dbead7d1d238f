/*
 * Tears down forms, seam and folder in turn, reading the seam's report before the seam is
 * destroyed.
 */
#include "tests/support/ScriptedTestEnd.h"

QString EndScriptedTest(std::unique_ptr<QuilletForms>& forms, std::unique_ptr<ScriptedSeam>& seam,
                        std::unique_ptr<QTemporaryDir>& dir) {
    forms.reset();
    QString failed = seam->Done() ? QString() : seam->Report();
    seam.reset();
    dir.reset();
    return failed;
}
