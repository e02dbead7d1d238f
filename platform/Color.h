#pragma once

#include <QColor>
#include <cstdint>

// A colour as stored and passed around by the editor: 0x00BBGGRR for an RGB colour, or a
// negative system-colour constant (clSystemColor plus the system colour's index).
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clBlack = 0x000000;
constexpr TColor clTeal = 0x808000;

// The one place where a stored colour becomes a Qt colour, and back. System colours come
// from the application palette.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
