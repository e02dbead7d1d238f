// File, Print and File, Print Setup.
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"

void TMainForm::Print1Click() {
    if (!PrintDialog.Execute()) return;
    RichEdit->Print(DocTitle);
}

void TMainForm::PrintSetup1Click() { PrintSetupDialog.Execute(); }
