#pragma once

#include <QByteArray>
#include <algorithm>
#include <array>

// UTF-16 code units and the UTF-8 bytes that hold them, losslessly in both directions: a valid
// surrogate pair is one four-byte sequence, and a lone surrogate its own three-byte form
// (ED A0..BF xx), so any sequence of code units survives the round trip.
namespace Utf16Transcode {

// Code units of `count` two-byte units at data, in the given byte order, as UTF-8.
QByteArray ToUtf8(const char* data, qsizetype count, bool bigEndian);
// The same for `count` units at byte `from` of a file the caller gives up: when no other array
// shares its memory, the memory of the units already made UTF-8 goes back to the system as the
// text is written, so that a large file is not held twice.
QByteArray ToUtf8(QByteArray&& file, qsizetype from, qsizetype count, bool bigEndian);

// UTF-8 bytes as code units in the given byte order. A byte that starts no sequence this side
// writes (which only a stray byte in the buffer can be) becomes U+FFFD.
QByteArray FromUtf8(const QByteArray& utf8, bool bigEndian);

// FromUtf8 piece by piece: a sequence split between two pieces is taken whole, as it would be
// in one piece.
class TFromUtf8 {
  public:
    explicit TFromUtf8(bool bigEndian) : bigEndian_(bigEndian) {}
    // The most bytes Convert or Finish writes for `size` bytes.
    static qsizetype MaxOutput(qsizetype size) { return 2 * (size + kMaxHeld); }
    // The most bytes whose output surely fits `room` bytes.
    static qsizetype MaxInput(qsizetype room) {
        return std::max<qsizetype>(room / 2 - kMaxHeld, 0);
    }
    // Writes the units of the next piece to dst, which has room for MaxOutput(size); returns the
    // end of what it wrote. A sequence the piece ends in the middle of waits for the next one.
    char* Convert(const char* data, qsizetype size, char* dst);
    // Writes what the last piece left waiting: bytes of a sequence cut off by the end of the
    // text, each a U+FFFD.
    char* Finish(char* dst);

  private:
    static constexpr int kMaxHeld = 4;
    // Writes the sequences of held_; at the end of the text every one, else only the whole ones.
    char* WriteHeld(char* dst, bool atEnd);

    bool bigEndian_;
    std::array<unsigned char, kMaxHeld> held_ = {};
    int heldSize_ = 0;
};

}  // namespace Utf16Transcode
