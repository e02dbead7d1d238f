#pragma once

#include <QByteArray>
#include <QClipboard>

namespace textedit {

// The text another program offers on the clipboard or as the primary selection, as the UTF-8
// bytes it sends, where it offers them as text/plain;charset=utf-8 (as GTK programs, browsers,
// this editor and every program under Wayland do): a large paste then enters without being made
// characters and back on its way. Empty when it offers no such text: its text as characters is then
// what is left to take. (Qt hands X's UTF8_STRING on as characters only, so it is not asked for
// here: it would be sent twice.)
QByteArray OfferedUtf8(QClipboard::Mode mode);

}  // namespace textedit
