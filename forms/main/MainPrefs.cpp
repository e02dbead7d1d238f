// Opening the preferences dialog from the main window.
#include "forms/main/MainUnit.h"
#include "forms/prefs/PrefsFrm.h"
#include "platform/shell/FormBounds.h"

// Copies the window's flags into the check boxes before showing, overwriting ticks left from an
// earlier opening.
void TMainForm::PrefsMenuClick() {
    PrefsForm->IconToggleCheck->setChecked(IconToggle);
    PrefsForm->DefaultEditorCheck->setChecked(DefaultEditor);
    PrefsForm->SnapCheck->setChecked(Snap);
    PrefsForm->WordWrapCheck->setChecked(WordWrap);
    const QRect main = FormBounds(*this);
    // A main window at (200, 150) asks for the dialog at (300, 250).
    PrefsForm->Place(main.left() + 100, main.top() + 100);
    PrefsForm->Show();
}
