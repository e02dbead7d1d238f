/*
 * Converts between the editor's font record and Qt's QFont, which has no colour, so colour is
 * dropped one way and passed in the other.
 */
#include "platform/Font.h"

QFont TFont::ToQFont() const {
    QFont f(Name);
    if (Size > 0) {
        f.setPointSize(Size);
    }
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    return f;
}

TFont TFont::FromQFont(const QFont& font, TColor color) {
    TFont f;
    f.Name = font.family();
    // Is -1 for a font sized in pixels; ToQFont then sets no size.
    f.Size = font.pointSize();
    f.Color = color;
    f.Style = (font.bold() ? unsigned{fsBold} : 0u) | (font.italic() ? unsigned{fsItalic} : 0u) |
              (font.underline() ? unsigned{fsUnderline} : 0u) |
              (font.strikeOut() ? unsigned{fsStrikeOut} : 0u);
    return f;
}
