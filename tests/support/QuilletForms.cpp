#include "tests/support/QuilletForms.h"

QuilletForms::QuilletForms() {
    main = std::make_unique<TMainForm>();
    prefs = std::make_unique<TPrefsForm>();
    PrefsForm = prefs.get();
    about = std::make_unique<TAboutForm>();
    AboutForm = about.get();
}

QuilletForms::~QuilletForms() {
    about.reset();
    AboutForm = nullptr;
    prefs.reset();
    PrefsForm = nullptr;
    main.reset();
}
