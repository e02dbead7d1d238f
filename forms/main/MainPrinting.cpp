// File, Print and File, Print Setup.
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/files/FileNames.h"

void TMainForm::Print1Click() {
    if (!PrintDialog.Execute()) return;
    RichEdit->Print(ShowStrayBytes(DocTitle));
}

void TMainForm::PrintSetup1Click() { PrintSetupDialog.Execute(); }
