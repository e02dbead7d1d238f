// The view commands: the editor's font and background colour, the two bars, and the
// menu-icon rule. None of them touches the document or the registry.
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"

void TMainForm::FontClick() {
    // The dialog starts from its own font, the one last confirmed in it, not the editor's.
    if (FontDialog.Execute()) RichEdit->SetFont(FontDialog.Font);
}

void TMainForm::BackColorClick() {
    if (ColorPicker.Execute()) RichEdit->SetColor(ColorPicker.Color);
}

void TMainForm::ShowToolBar(bool visible) {
    ToolBarMenu->setChecked(visible);
    ToolBar->setVisible(visible);
    ToolBarVisible = visible;
}

void TMainForm::ShowStatusBar(bool visible) {
    StatusBarMenu->setChecked(visible);
    StatusBar->setVisible(visible);
    StatusBarVisible = visible;
}

// The decision is taken on the bar's flag, which is always its menu item's check mark as the
// user saw it: choosing the item has already moved the mark, and ShowToolBar sets it again.
void TMainForm::ToolBarMenuClick() { ShowToolBar(!ToolBarVisible); }

void TMainForm::CloseToolBarBtnClick() { ShowToolBar(false); }

void TMainForm::StatusBarMenuClick() { ShowStatusBar(!StatusBarVisible); }

void TMainForm::ApplyMenuIconRule() { SetMenuImages(Menu, IconToggle ? &ImageList1 : nullptr); }
