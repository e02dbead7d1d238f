#pragma once

#include <QFont>
#include <QString>

#include "platform/Color.h"

// A face name holds at most this many characters, as the system's font records do; a
// longer one is cut.
constexpr int kMaxFaceName = 31;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the editor keeps it: face, size in whole points, colour and style.
struct TFont {
    QString Name;
    int Size = 8;
    TColor Color = clWindowText;
    unsigned Style = 0;

    QFont ToQFont() const;
    static TFont FromQFont(const QFont& font, TColor color);
    bool operator==(const TFont&) const = default;
};
