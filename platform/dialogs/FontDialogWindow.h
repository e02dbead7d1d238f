#pragma once

#include <QDialog>

#include "platform/Font.h"

class QFontDialog;
class QPushButton;

// The font dialog: Qt's font chooser (face, style, size, underline, strike-out) with the text
// colour beside it, which Qt's own dialog does not offer.
class FontDialogWindow : public QDialog {
  public:
    FontDialogWindow(const TFont& font, QWidget* owner);

    // The font as the dialog shows it, colour included. A colour the user did not change is
    // given back exactly as it came, a system colour as a system colour.
    TFont Chosen() const;

  private:
    void ChooseColor();
    void ShowColor();

    QFontDialog* fonts_;
    QPushButton* colorButton_;
    TColor color_;
};
