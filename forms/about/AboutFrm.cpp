#include "forms/about/AboutFrm.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm() : QDialog(nullptr) { setWindowTitle(QStringLiteral("About")); }
