/*
 * Joins Qt's font chooser and a colour button in one window. The chooser holds the font itself and
 * color_ holds the colour; Chosen puts the two together into a TFont. It does so however the
 * window was closed, so the caller has to check the result of exec first.
 */
#include "platform/dialogs/FontDialogWindow.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSwatchWidth = 32;
constexpr int kSwatchHeight = 14;

}  // namespace

FontDialogWindow::FontDialogWindow(const TFont& font, QWidget* owner)
    : QDialog(owner), color_(font.Color) {
    setWindowTitle(tr("Font"));
    // Qt's chooser, held as a part of this window, without buttons of its own.
    fonts_ = new QFontDialog(font.ToQFont(), this);
    fonts_->setObjectName(QStringLiteral("FontChooser"));
    // A QFontDialog is a window of its own by default; this flag makes it an ordinary child that
    // the layout can place.
    fonts_->setWindowFlags(Qt::Widget);
    fonts_->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    fonts_->setSizeGripEnabled(false);

    auto* colorLabel = new QLabel(tr("Co&lour:"), this);
    colorButton_ = new QPushButton(this);
    colorButton_->setObjectName(QStringLiteral("FontColorButton"));
    // Keeps Enter from opening the colour chooser while this button has the focus.
    colorButton_->setAutoDefault(false);
    colorLabel->setBuddy(colorButton_);
    connect(colorButton_, &QPushButton::clicked, this, [this] { ChooseColor(); });
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorButton_);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts_);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    ShowColor();
}

TFont FontDialogWindow::Chosen() const { return TFont::FromQFont(fonts_->currentFont(), color_); }

void FontDialogWindow::ChooseColor() {
    QColorDialog dialog(ColorToQColor(color_), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(tr("Text Colour"));
    // color_ is written only after an accepted choice, so cancelling keeps the original value,
    // system colour or not.
    if (dialog.exec() != QDialog::Accepted) return;
    color_ = QColorToColor(dialog.selectedColor());
    ShowColor();
}

// Needs colorButton_ to exist, and must follow each change of color_. The caption gives the colour
// in hex beside the swatch, "#ff0000" for pure red.
void FontDialogWindow::ShowColor() {
    QPixmap swatch(kSwatchWidth, kSwatchHeight);
    swatch.fill(ColorToQColor(color_));
    colorButton_->setIcon(QIcon(swatch));
    colorButton_->setIconSize(swatch.size());
    colorButton_->setText(ColorToQColor(color_).name());
}
