#pragma once

#include <QByteArray>

// UTF-16 code units and the UTF-8 bytes that hold them, losslessly in both directions: a valid
// surrogate pair is one four-byte sequence, and a lone surrogate its own three-byte form
// (ED A0..BF xx), so any sequence of code units survives the round trip.
namespace Utf16Transcode {

// Code units of `count` two-byte units at data, in the given byte order, as UTF-8.
QByteArray ToUtf8(const char* data, qsizetype count, bool bigEndian);

// UTF-8 bytes as code units in the given byte order. A byte that starts no sequence this side
// writes (which only a stray byte in the buffer can be) becomes U+FFFD.
QByteArray FromUtf8(const QByteArray& utf8, bool bigEndian);

}  // namespace Utf16Transcode
