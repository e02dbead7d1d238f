/*
 * Builds the forms and publishes two of them through the globals PrefsForm and AboutForm, which
 * own nothing.
 */
#include "tests/support/QuilletForms.h"

#include <QApplication>
#include <QTest>

QuilletForms::QuilletForms() {
    main = std::make_unique<TMainForm>();
    prefs = std::make_unique<TPrefsForm>();
    PrefsForm = prefs.get();
    about = std::make_unique<TAboutForm>();
    AboutForm = about.get();
}

QuilletForms::~QuilletForms() {
    about.reset();
    // Cleared only after the form is gone, so the global stays set during its destruction.
    AboutForm = nullptr;
    prefs.reset();
    PrefsForm = nullptr;
    main.reset();
}

QWidget* QuilletForms::FocusedEditor() {
    main->show();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get())) return nullptr;
    main->RichEdit->setFocus();
    return QApplication::focusWidget();
}
