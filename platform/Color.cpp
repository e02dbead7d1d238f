/*
 * Converts stored colours to Qt's and back, the sign telling a palette lookup from packed RGB. A
 * system colour does not survive the round trip: it returns as the plain RGB the palette held.
 */
#include "platform/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QPalette::ColorRole RoleOfSystemColor(int index) {
    switch (index) {
        case 5:  // window background
            return QPalette::Base;
        case 8:  // window text
            return QPalette::WindowText;
        case 13:  // highlight
            return QPalette::Highlight;
        case 14:  // highlighted text
            return QPalette::HighlightedText;
        case 15:  // button face
            return QPalette::Button;
        case 18:  // button text
            return QPalette::ButtonText;
        default:
            return QPalette::Window;
    }
}

}  // namespace

QColor ColorToQColor(TColor color) {
    if (color < 0) {
        // The low byte is the index: clWindowText, 0xFF000008, gives 8.
        return QGuiApplication::palette().color(RoleOfSystemColor(color & 0xFF));
    }
    const auto c = static_cast<std::uint32_t>(color);
    // Red is the lowest byte: clTeal, 0x808000, gives red 0, green 128 and blue 128.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
    // Alpha is dropped and the top byte stays zero, so the result is never negative.
    return static_cast<TColor>(static_cast<std::uint32_t>(color.red()) |
                               (static_cast<std::uint32_t>(color.green()) << 8) |
                               (static_cast<std::uint32_t>(color.blue()) << 16));
}
