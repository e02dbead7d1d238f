#pragma once

#include <memory>

#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"
#include "forms/prefs/PrefsFrm.h"

// The three forms as start-up makes them, for one test; destroyed in reverse order.
struct QuilletForms {
    QuilletForms();
    ~QuilletForms();

    // Shows the main window, makes it active and gives the editor the focus, as a user's
    // click does; returns the widget that then takes the keys, or null when the window never
    // became active.
    QWidget* FocusedEditor();

    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TPrefsForm> prefs;
    std::unique_ptr<TAboutForm> about;
};
