#pragma once

#include <QByteArray>
#include <QClipboard>
#include <optional>

#include "platform/TextEncoding.h"

namespace textedit {

// The text another program offers on the clipboard or as the primary selection, taken as the
// UTF-8 bytes it sends and made the buffer's form for `encoding` (TextRules::FromOutsideUtf8):
// as text/plain;charset=utf-8 (GTK programs, browsers, this editor, every program under
// Wayland), or as X's UTF8_STRING, which Qt hands on only as characters. Under X the editor
// asks for either itself (X11Utf8Selection), and makes each part the buffer's form as the next
// is on its way. A large paste then enters without being made characters and back on its way.
// Nothing when the text is offered neither way: its text as characters is then what is left to
// take. Empty bytes when there is nothing to paste.
std::optional<QByteArray> OfferedText(QClipboard::Mode mode, TextEncoding::Encoding encoding);

}  // namespace textedit
