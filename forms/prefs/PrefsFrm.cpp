#include "forms/prefs/PrefsFrm.h"

#include <QCheckBox>
#include <QStyle>
#include <algorithm>
#include <array>

#include "forms/Binding.h"
#include "forms/main/MainUnit.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"
#include "platform/shell/BringToFront.h"
#include "platform/shell/FormBounds.h"
#include "settings/Settings.h"
#include "ui_PrefsForm.h"

TPrefsForm* PrefsForm = nullptr;

namespace {

using P = TPrefsForm;

const auto kBindings = std::to_array<TBinding<TPrefsForm, QPushButton>>({
    {&P::OkBtn, &P::OkBtnClick},
    {&P::CancelBtn, &P::CancelBtnClick},
    {&P::RevertDefaultBtn, &P::RevertDefaultBtnClick},
});

}  // namespace

TPrefsForm::TPrefsForm() : QDialog(nullptr) {
    Ui::TPREFSFORM definition;
    definition.setupUi(this);
    IconToggleCheck = definition.IconToggleCheck;
    DefaultEditorCheck = definition.DefaultEditorCheck;
    CancelBtn = definition.CancelBtn;
    OkBtn = definition.OkBtn;
    RevertDefaultBtn = definition.RevertDefaultBtn;
    Bevel1 = definition.Bevel1;
    SnapCheck = definition.SnapCheck;
    WordWrapCheck = definition.WordWrapCheck;
    // A close box and nothing else; the size is fixed by the definition.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    move(289, 198);
    // The definition's widths were made for its own face; where another face stands in and
    // is wider, a caption would be cut off: the box grows to fit it, from the same corner.
    for (QCheckBox* box : {IconToggleCheck, WordWrapCheck, SnapCheck, DefaultEditorCheck}) {
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    }
    OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    RevertDefaultBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The line between the options and the buttons has no text: this is what a screen
    // reader calls it.
    Bevel1->setAccessibleName(tr("Separator line"));
    BindHandlers(this, kBindings);
}

void TPrefsForm::Show() { BringToFront(*this); }

void TPrefsForm::Close() { hide(); }

void TPrefsForm::Place(int left, int top) { PlaceFormFrame(*this, QPoint(left, top)); }

void TPrefsForm::reject() {
    Guarded([this] { CancelBtnClick(); });
}

void TPrefsForm::OkBtnClick() {
    MainForm->IconToggle = IconToggleCheck->isChecked();
    MainForm->DefaultEditor = DefaultEditorCheck->isChecked();
    MainForm->Snap = SnapCheck->isChecked();
    MainForm->WordWrap = WordWrapCheck->isChecked();
    MainForm->ApplyMenuIconRule();
    MainForm->RichEdit->SetWordWrap(MainForm->WordWrap);
    Close();
}

void TPrefsForm::CancelBtnClick() { Close(); }

void TPrefsForm::RevertDefaultBtnClick() {
    if (MessageBox(this, QStringLiteral("This will erase all your previous settings."),
                   QStringLiteral("CAUTION"), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
        return;
    }
    // Only the boxes: the defaults take effect if the user then presses OK.
    const TSettings defaults = DefaultSettings();
    IconToggleCheck->setChecked(defaults.IconToggle);
    DefaultEditorCheck->setChecked(defaults.DefaultEditor);
    WordWrapCheck->setChecked(defaults.WordWrap);
    SnapCheck->setChecked(defaults.Snap);
}
