#pragma once

#include <QByteArray>
#include <QClipboard>
#include <functional>

namespace textedit {

// How a transfer of the selection ended: every part of the text taken; refused, having taken
// nothing, when the owner does not offer the target, under another platform or while this
// process owns the selection (Qt's way is then the one to take); failed when the owner stops
// answering part-way (after five seconds without a word, as Qt waits) or sends something else.
enum class SelectionTransfer { Taken, Refused, Failed };

// The text that another program offers on the X clipboard or primary selection as `target`,
// a UTF-8 target (UTF8_STRING, text/plain;charset=utf-8), handed to `part` as the bytes it
// sends, part by part as they come, asked for by the editor itself. Qt hands UTF8_STRING on
// only as characters, twice the size, which a large paste would then make bytes again; and it
// takes a transfer in parts at half the speed, before any of it can be looked at. It is asked
// for on a connection of its own to the display Qt uses, so that no event of the editor runs
// while the transfer waits: the keys typed meanwhile follow the paste, as with Qt's own.
SelectionTransfer X11Utf8Selection(QClipboard::Mode mode, const char* target,
                                   const std::function<void(const char*, qsizetype)>& part);

}  // namespace textedit
