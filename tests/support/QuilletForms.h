#pragma once

#include <memory>

#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"
#include "forms/prefs/PrefsFrm.h"

// The three forms as start-up makes them, for one test; destroyed in reverse order.
struct QuilletForms {
    QuilletForms();
    ~QuilletForms();

    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TPrefsForm> prefs;
    std::unique_ptr<TAboutForm> about;
};
