#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"

// How the editor's text, the buffer's bytes of the document's encoding with CR LF breaks,
// meets the text of the rest of the desktop. One place for each rule, so the clipboard, drops,
// input methods, the editor's interface and the forms all treat text alike.
namespace TextRules {

// Text entering the editor from outside (paste, drop, typing, input method, a replacement), in
// the buffer's form for the encoding: UTF-8 and UTF-16 take every character as it is, while in
// Windows-1252 every character the code page lacks, the stand-ins included, becomes '?'. Every
// line break, whether CR LF, a lone CR or a lone LF, becomes CR LF.
QByteArray FromOutside(const QString& text, TextEncoding::Encoding encoding);
// The same for text that comes as UTF-8 bytes (the clipboard of another program): each byte
// that is no part of a valid sequence enters as U+FFFD, as it would made characters. Valid
// UTF-8 entering a document of UTF-8 or UTF-16 is taken as it is, its breaks made CR LF where
// it lies: no second copy of a large text.
QByteArray FromOutsideUtf8(QByteArray utf8, TextEncoding::Encoding encoding);

// The same for UTF-8 text that arrives in parts (a transfer from another program), made the
// buffer's form as each part comes, so that the work is done while the next is on its way: what
// FromOutsideUtf8 gives for the parts joined. A character cut by the end of a part is held
// until the next completes it.
class EnteredUtf8 {
  public:
    explicit EnteredUtf8(TextEncoding::Encoding encoding);
    void Add(const char* data, qsizetype size);
    // The whole text; a character still cut short enters as U+FFFD.
    QByteArray Finish();

  private:
    // Whole characters and stray bytes, no character cut by the end.
    void AddWhole(const char* data, qsizetype size);
    // Valid UTF-8, its breaks made CR LF.
    void AddValid(const char* data, qsizetype size);

    TextEncoding::Encoding encoding_;
    QByteArray text_;
    TLineBreakConverter breaks_{LineBreak::CrLf};
    std::array<char, 4> held_{};  // the start of a character the last part cut short
    int heldSize_ = 0;
};

// The editor's bytes as text to show or to hand to other programs: the characters of the
// encoding (a stray UTF-8 byte as U+FFFD, the code page's stand-ins as themselves), each CR LF
// as one LF.
QString ForDisplay(const QByteArray& bytes, TextEncoding::Encoding encoding);
// The same text as UTF-8, for other programs that take it as bytes.
QByteArray ForDisplayUtf8(const QByteArray& bytes, TextEncoding::Encoding encoding);

// Whether text in the buffer's form for one encoding is in that of the other as well: UTF-8 and
// UTF-16 share theirs, the code page has its own.
bool SameBufferForm(TextEncoding::Encoding a, TextEncoding::Encoding b);

// The editor's own bytes, copied from a document of `encoding`, as they enter a document of the
// same buffer form: what FromOutside(ForDisplay(bytes, encoding), encoding) gives, without the
// characters in between. Each stray UTF-8 byte enters as U+FFFD; in the code page NUL and the
// undefined bytes, shown as stand-ins, enter as '?'; every other byte as it is. Bytes in which
// none of these occurs come back shared, not copied. Their breaks are CR LF, as in the buffer.
QByteArray Reentered(const QByteArray& bytes, TextEncoding::Encoding encoding);

// Whether a byte of the code page is a character of a word (a letter or a digit), for word
// moves, word selection and whole-word search.
bool IsWordByte(unsigned char byte);
inline bool IsWordByte(char byte) { return IsWordByte(static_cast<unsigned char>(byte)); }

// The same for a character of UTF-8 text; a stray byte, read as U+FFFD, is none.
bool IsWordChar(char32_t code);

}  // namespace TextRules
