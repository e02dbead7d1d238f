#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Utf16Transcode.h"

// The encodings a text file comes in, and the form its text takes in the editor's buffer.
//
// The buffer holds bytes, never a decoded string:
//  - UTF-8: the file's own bytes without its byte-order mark; a stray byte (one that is no part
//    of a valid UTF-8 sequence) stays as it is, to be shown as a stand-in.
//  - Windows-1252: the file's bytes, one byte a character, a byte-order mark included.
//  - UTF-16 (little or big endian, always with its mark): the code units as UTF-8 without the
//    mark. A lone surrogate is held as its own three-byte form (ED A0..BF xx, which is no
//    valid UTF-8, so it shows as stray bytes), so every sequence of code units comes back as it
//    was; the odd last byte of a file of odd length is kept beside the text.
// Line breaks are left as they are here: CR and LF are the same bytes in every buffer form.
namespace TextEncoding {

enum class Encoding { Utf8, Windows1252, Utf16Le, Utf16Be };

// How a file's bytes become the buffer's and back.
struct FileEncoding {
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;  // UTF-8: the file starts with EF BB BF (UTF-16 always does)
    QByteArray oddByte;          // UTF-16: the last byte of a file of odd length, if any
    bool operator==(const FileEncoding&) const = default;
};

// What a UTF-8 check of some bytes found.
struct Utf8Scan {
    qsizetype multiByte = 0;  // valid sequences of two to four bytes
    qsizetype stray = 0;      // bytes that are no part of a valid sequence
};

Utf8Scan ScanUtf8(const char* data, qsizetype size);

// The length of the valid UTF-8 sequence at p (1 for ASCII, up to 4), or 0 when the byte at p
// is a stray one. Overlong forms, surrogates and code points above U+10FFFF are not valid.
int Utf8SequenceLength(const char* p, const char* end);

// The code point of the valid sequence of `length` bytes at p.
inline char32_t DecodeUtf8(const char* p, int length) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    if (length == 1) return s[0];
    char32_t c = s[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) c = c << 6 | (s[i] & 0x3F);
    return c;
}

// The encoding of a file:
//  - it starts with EF BB BF: UTF-8 with its mark;
//  - it starts with FF FE or FE FF: UTF-16, little or big endian;
//  - it is UTF-8 without a stray byte (pure ASCII included): UTF-8;
//  - it is UTF-8 apart from a few stray bytes: UTF-8. A few means that its valid multi-byte
//    characters outnumber its stray bytes at least eight to one, or that the file holds at
//    least 16 KiB besides its line breaks for each stray byte (a large log with a Latin-1
//    byte here and there).
//    A page of French or German in Windows-1252 has an accented letter every line or two and
//    no valid multi-byte sequence at all, so it is neither;
//  - the same rules hold after a UTF-8 mark; a file with the mark that fails them is
//    Windows-1252, the mark three characters of its text;
//  - anything else: Windows-1252.
FileEncoding DetectEncoding(const QByteArray& file);

// The buffer's form of the file's bytes, and the file's bytes of a buffer. For any bytes,
// EncodeFromBuffer(DecodeToBuffer(file, e), e) == file when e is the file's encoding. A file
// moved in that is made UTF-8 (UTF-16) is given up as it is read: its memory goes back to the
// system, so a large file is not held twice.
QByteArray DecodeToBuffer(QByteArray file, const FileEncoding& encoding);
QByteArray EncodeFromBuffer(const QByteArray& buffer, const FileEncoding& encoding);

// EncodeFromBuffer piece by piece: the file is Prefix(), then the pieces (each as it is when
// !Transcodes(), else through Convert), then Finish and Suffix().
class TFileEncoder {
  public:
    explicit TFileEncoder(const FileEncoding& encoding);
    // What comes before the text: the byte-order mark the file has.
    QByteArray Prefix() const;
    // What comes after it: a UTF-16 file's odd last byte.
    QByteArray Suffix() const { return Transcodes() ? encoding_.oddByte : QByteArray(); }
    // False when the buffer's bytes are the file's.
    bool Transcodes() const { return utf16_.has_value(); }
    // The most bytes Convert or Finish writes for `size` bytes.
    static qsizetype MaxOutput(qsizetype size) {
        return Utf16Transcode::TFromUtf8::MaxOutput(size);
    }
    // The most bytes whose output surely fits `room` bytes.
    static qsizetype MaxInput(qsizetype room) { return Utf16Transcode::TFromUtf8::MaxInput(room); }
    // The file's bytes of the next piece, to dst, which has room for MaxOutput(size); returns
    // the end of what it wrote. Only when Transcodes().
    char* Convert(const char* data, qsizetype size, char* dst) {
        return utf16_->Convert(data, size, dst);
    }
    // What the last piece left waiting; only when Transcodes().
    char* Finish(char* dst) { return utf16_->Finish(dst); }

  private:
    FileEncoding encoding_;
    std::optional<Utf16Transcode::TFromUtf8> utf16_;
};

// What a conversion between the buffer's bytes and outside text does with line breaks.
enum class Breaks {
    Kept,       // leaves them as they are
    Converted,  // entering, makes every CR LF, lone CR and lone LF one CR LF; leaving, each CR LF
                // one LF
};

// Characters in the buffer's form for the encoding, for text entering the document from outside
// (TextRules::FromOutside, which also brings its line breaks to CR LF). UTF-8 and UTF-16 take every
// character as it is, outside the Basic Multilingual Plane and combining marks included (a lone
// surrogate, which no character is, becomes U+FFFD). Windows-1252 keeps its rule: each character
// the code page lacks becomes one '?', an emoji included, and so do NUL and the code page's
// stand-ins. One pass, into room taken once.
QByteArray EncodeEntered(const QString& text, Encoding encoding, Breaks breaks = Breaks::Kept);

// The buffer's bytes as a string (TextRules::ForDisplay for text that leaves the editor).
// Windows-1252 shows its stand-ins; in the UTF-8 form each stray byte becomes U+FFFD. One pass,
// into room taken once.
QString ToString(const QByteArray& buffer, Encoding encoding, Breaks breaks = Breaks::Kept);
// The same characters as UTF-8, for other programs that take text as bytes.
QByteArray ToUtf8(const QByteArray& buffer, Encoding encoding, Breaks breaks = Breaks::Kept);

}  // namespace TextEncoding
