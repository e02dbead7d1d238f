#pragma once

#include <QByteArray>
#include <QClipboard>
#include <optional>

namespace textedit {

// The text another program offers on the clipboard or as the primary selection, as the UTF-8
// bytes it sends: as text/plain;charset=utf-8 (GTK programs, browsers, this editor, every
// program under Wayland), or as X's UTF8_STRING, which Qt hands on only as characters. Under X
// the editor asks for either itself (X11Utf8Selection). A large paste then enters without being
// made characters and back on its way. Nothing when the text is offered neither way: its text
// as characters is then what is left to take. Empty bytes when there is nothing to paste.
std::optional<QByteArray> OfferedUtf8(QClipboard::Mode mode);

}  // namespace textedit
