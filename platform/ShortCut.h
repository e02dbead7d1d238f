#pragma once

#include <QKeySequence>
#include <cstdint>

// A menu shortcut as a 16-bit value: the virtual-key code in the low byte, plus scCtrl,
// scShift and scAlt.
using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The one place where a stored shortcut becomes a Qt key sequence. Covers the keys the
// editor's menus use: letters, digits and the function keys.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
