#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>

// The editor's 8-bit character set: Windows-1252. The five bytes it leaves undefined and NUL
// map to visible stand-ins of their own, so every byte value 0..255 round-trips through the
// editor unchanged.
namespace CodePage {

// The character a byte stands for.
QChar ToChar(unsigned char byte);
// The same for every byte at once, for conversions of whole texts.
const std::array<char16_t, 256>& Chars();

// The byte of a character, or -1 when the code page has none. The stand-ins map back to
// their bytes.
int ToByte(QChar ch);

// Byte by byte; no line-break handling.
QString Decode(const QByteArray& bytes);
QByteArray Encode(const QString& text);

// The byte of a character entering from outside (clipboard, drop, input method): its own, or
// '?' for a character the code page lacks, NUL, a stand-in or a surrogate. A character outside
// the Basic Multilingual Plane is one '?' for its pair (TextEncoding::EncodeEntered).
char EnteredByte(char16_t c);

}  // namespace CodePage
