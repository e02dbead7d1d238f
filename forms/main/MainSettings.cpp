// The main window and its settings: applied once while the window is built, gathered at
// every close query.
#include <QRect>

#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/shell/Application.h"
#include "platform/shell/FormBounds.h"
#include "settings/Settings.h"

namespace {

// A settings error is shown, and the load or save goes on as its caller decides.
void ShowSettingsError(const Exception& e) { Application->HandleException(e); }

TSettings CurrentSettings(const TMainForm& form) {
    TSettings s;
    const QRect bounds = FormBounds(form);
    s.Window_Top = bounds.top();
    s.Window_Left = bounds.left();
    s.Window_Width = bounds.width();
    s.Window_Height = bounds.height();
    s.BackColor = form.RichEdit->Color();
    const TFont font = form.RichEdit->Font();
    s.Font = font.Name;
    s.FontSize = font.Size;
    s.FontColor = font.Color;
    s.ToolBar = ToolBarVisible;
    s.StatusBar = StatusBarVisible;
    s.IconToggle = form.IconToggle;
    s.DefaultEditor = form.DefaultEditor;
    s.Snap = form.Snap;
    s.WordWrap = form.WordWrap;
    return s;
}

}  // namespace

void TMainForm::LoadSettings() {
    const TSettings s = ReadSettings(ShowSettingsError);

    // A window stored off every screen, or larger than the screen, would be out of the user's
    // reach.
    SetFormBounds(*this, ReachableBounds(QPoint(s.Window_Left, s.Window_Top),
                                         QSize(s.Window_Width, s.Window_Height)));

    RichEdit->SetColor(s.BackColor);
    TFont font = definitionFont_;
    if (!s.Font.isEmpty()) font.Name = s.Font;  // none stored: the definition's face stays
    font.Size = s.FontSize;
    font.Color = s.FontColor;
    RichEdit->SetFont(font);
    // The font dialog offers the text colour too: it starts from the stored one, so a first
    // OK does not lose it.
    FontDialog.Font.Color = s.FontColor;

    ToolBarVisible = s.ToolBar;
    StatusBarVisible = s.StatusBar;
    IconToggle = s.IconToggle;
    DefaultEditor = s.DefaultEditor;
    Snap = s.Snap;
    WordWrap = s.WordWrap;

    // The editor fills the room between the bars in the window's layout, so a hidden bar's
    // height goes to the editor by itself.
    ShowToolBar(ToolBarVisible);
    ShowStatusBar(StatusBarVisible);
    ApplyMenuIconRule();
    RichEdit->SetWordWrap(WordWrap);
}

void TMainForm::SaveSettings() {
    // A store that cannot be written is reported; it never keeps the window from closing.
    Guarded([this] { WriteSettings(CurrentSettings(*this), ShowSettingsError); });
}
