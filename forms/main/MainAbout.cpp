// The about command.
#include <QFileInfo>

#include "document/TextFile.h"
#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"
#include "platform/shell/InstalledData.h"

namespace {

const QString kAboutFile = QStringLiteral("About Quillet.txt");

// The about text of the current folder; when there is none there (the editor started from a
// desktop menu), the copy installed with the program. With neither, the name alone, so that
// the error names the file the user can put in the current folder.
QString AboutTextPath() {
    if (QFileInfo::exists(kAboutFile)) return kAboutFile;
    const QString installed = InstalledDataFile(kAboutFile);
    return QFileInfo::exists(installed) ? installed : kAboutFile;
}

}  // namespace

void TMainForm::AboutMenuClick() {
    // Read anew at every showing, so edits show without a restart.
    const DocumentText about = LoadAboutText(AboutTextPath());
    AboutForm->LoadMemo(about.text, about.encoding.encoding);
    AboutForm->ShowModal();
}
