#pragma once

#include <QByteArray>
#include <QString>

// How the editor's text, code-page bytes with CR LF breaks, meets the text of the rest of the
// desktop. One place for each rule, so the clipboard, drops, input methods, the editor's
// interface and the forms all treat text alike.
namespace TextRules {

// Text entering the editor from outside (paste, drop, typing, input method, a replacement):
// every character the code page lacks, the stand-ins included, becomes '?', and every line
// break, whether CR LF, a lone CR or a lone LF, becomes CR LF.
QByteArray FromOutside(const QString& text);

// The editor's bytes as text to show or to hand to other programs: the code page's
// characters, each CR LF as one LF.
QString ForDisplay(const QByteArray& bytes);

// Whether a byte is a character of a word (a letter or a digit of the code page), for word
// moves, word selection and whole-word search.
bool IsWordByte(unsigned char byte);
inline bool IsWordByte(char byte) { return IsWordByte(static_cast<unsigned char>(byte)); }

}  // namespace TextRules
