/*
 * Translates the low byte to a Qt key, then adds the modifiers; zero or an uncovered key gives an
 * empty sequence.
 */
#include "platform/ShortCut.h"

QKeySequence ShortCutToKeySequence(TShortCut shortCut) {
    if (shortCut == 0) {
        return {};
    }
    const int vk = shortCut & 0xFF;
    int key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        key = vk;  // Qt::Key_A.. and Qt::Key_0.. share the virtual-key codes
    } else if (vk >= 0x70 && vk <= 0x87) {
        // Both numberings are consecutive: 0x74 lies 4 past 0x70, so it gives Qt::Key_F5.
        key = Qt::Key_F1 + (vk - 0x70);
    } else {
        return {};
    }
    Qt::KeyboardModifiers mods;
    if (shortCut & scCtrl) mods |= Qt::ControlModifier;
    if (shortCut & scShift) mods |= Qt::ShiftModifier;
    if (shortCut & scAlt) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}
