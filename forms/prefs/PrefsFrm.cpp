#include "forms/prefs/PrefsFrm.h"

#include <QCheckBox>
#include <QStyle>
#include <algorithm>

#include "forms/main/MainUnit.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"
#include "platform/shell/BringToFront.h"
#include "platform/shell/FormBounds.h"
#include "settings/Settings.h"

TPrefsForm* PrefsForm = nullptr;

TPrefsForm::TPrefsForm() : QDialog(nullptr) {
    setupUi(this);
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

    connect(OkBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { CancelBtnClick(); }); });
    connect(RevertDefaultBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { RevertDefaultBtnClick(); }); });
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
