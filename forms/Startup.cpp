#include "forms/Startup.h"

#include "forms/about/AboutFrm.h"
#include "forms/main/MainUnit.h"
#include "forms/prefs/PrefsFrm.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/InPlaceFile.h"
#include "platform/shell/Application.h"

namespace {

// Tells the user of every save that a crash or a kill cut short, once its old content is back
// (or, when it could not be put back, where it is kept).
void ReportKeptCopies(const TApplication& app, const std::vector<TKeptCopy>& kept) {
    for (const TKeptCopy& copy : kept) {
        const QString text =
            copy.Restored ? QStringLiteral(
                                "A save of %1 was cut short. The file has been given back "
                                "the content it had before that save.")
                                .arg(copy.Path)
                          : QStringLiteral(
                                "A save of %1 was cut short, and the file could not be given "
                                "back its old content. That content is kept in %2.")
                                .arg(copy.Path, copy.KeptAs);
        MessageBox(MainForm, text, app.Title(), MB_OK | MB_ICONWARNING);
    }
}

}  // namespace

void CreateQuilletForms(TApplication& app) {
    // Before any file is opened: the old content of a save that was cut short goes back.
    const std::vector<TKeptCopy> kept = RestoreKeptCopies();
    app.CreateForm(MainForm);
    app.CreateForm(PrefsForm);
    app.CreateForm(AboutForm);
    ReportKeptCopies(app, kept);
}
