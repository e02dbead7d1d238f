// The about command.
#include "document/TextFile.h"
#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"

void TMainForm::AboutMenuClick() {
    // Read anew at every showing, from the current folder, so edits show without a restart.
    const DocumentText about = LoadAboutText(QStringLiteral("About Quillet.txt"));
    AboutForm->LoadMemo(about.text, about.encoding.encoding);
    AboutForm->ShowModal();
}
