#include "forms/prefs/PrefsFrm.h"

TPrefsForm* PrefsForm = nullptr;

TPrefsForm::TPrefsForm() : QDialog(nullptr) { setWindowTitle(QStringLiteral("Preferences")); }
