#include "forms/Startup.h"

#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"
#include "forms/prefs/PrefsFrm.h"
#include "platform/shell/Application.h"

void CreateQuilletForms(TApplication& app) {
    app.CreateForm(MainForm);
    app.CreateForm(PrefsForm);
    app.CreateForm(AboutForm);
}
