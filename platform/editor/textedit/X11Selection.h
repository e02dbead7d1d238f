#pragma once

#include <QByteArray>
#include <QClipboard>
#include <optional>

namespace textedit {

// The text that another program offers on the X clipboard or primary selection as `target`,
// a UTF-8 target (UTF8_STRING, text/plain;charset=utf-8), as the bytes it sends, asked for by
// the editor itself. Qt hands UTF8_STRING on only as characters, twice the size, which a large
// paste would then make bytes again; and it takes a transfer in parts at half the speed. It is
// asked for on a connection of its own to the display Qt uses, so that no event of the editor
// runs while the transfer waits: the keys typed meanwhile follow the paste, as with Qt's own.
// Nothing (nullopt) under another platform, while this process owns the selection, or when
// the owner does not offer the target: Qt's way is then the one to take. Empty bytes when
// the owner stops answering part-way (after five seconds without a word, as Qt waits).
std::optional<QByteArray> X11Utf8Selection(QClipboard::Mode mode, const char* target);

}  // namespace textedit
