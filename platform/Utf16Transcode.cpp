#include "platform/Utf16Transcode.h"

#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char32_t UnitAt(const unsigned char* p, bool bigEndian) {
    return bigEndian ? char32_t(p[0] << 8 | p[1]) : char32_t(p[1] << 8 | p[0]);
}

// Appends the UTF-8 form of a code point, a lone surrogate included.
char* PutUtf8(char* dst, char32_t c) {
    if (c < 0x80) {
        *dst++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *dst++ = static_cast<char>(0xC0 | c >> 6);
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *dst++ = static_cast<char>(0xE0 | c >> 12);
        *dst++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *dst++ = static_cast<char>(0xF0 | c >> 18);
        *dst++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return dst;
}

char* PutUnit(char* dst, char32_t u, bool bigEndian) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    *dst++ = bigEndian ? hi : lo;
    *dst++ = bigEndian ? lo : hi;
    return dst;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the sequence at p and its length, surrogates accepted (as this file
// writes them); length 0 when p starts no such sequence.
int ReadSequence(const unsigned char* p, const unsigned char* end, char32_t& c) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int length = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(p[i])) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    return c >= min && c <= 0x10FFFF ? length : 0;
}

// The length of the sequence a lead byte starts, 1 for any byte that starts none.
int LeadLength(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// True when the eight bytes at p are all ASCII.
bool EightAscii(const unsigned char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Writes the units of the sequence at p, which has a byte at least, and returns its length:
// one byte as U+FFFD when p starts no sequence before end.
int PutSequence(const unsigned char* p, const unsigned char* end, char*& dst, bool bigEndian) {
    char32_t c = 0;
    const int length = ReadSequence(p, end, c);
    if (length == 0) {
        dst = PutUnit(dst, kReplacement, bigEndian);
        return 1;
    }
    if (c >= 0x10000) {
        dst = PutUnit(dst, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        dst = PutUnit(dst, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    } else {
        dst = PutUnit(dst, c, bigEndian);
    }
    return length;
}

}  // namespace

namespace Utf16Transcode {

QByteArray ToUtf8(const char* data, qsizetype count, bool bigEndian) {
    // At most three bytes a unit: a pair of units gives four.
    QByteArray out(count * 3, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    char* dst = out.data();
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t u = UnitAt(p + 2 * i, bigEndian);
        if (IsHigh(u) && i + 1 < count) {
            const char32_t next = UnitAt(p + 2 * (i + 1), bigEndian);
            if (IsLow(next)) {
                dst = PutUtf8(dst, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        dst = PutUtf8(dst, u);
    }
    out.truncate(dst - out.constData());
    return out;
}

QByteArray FromUtf8(const QByteArray& utf8, bool bigEndian) {
    QByteArray out(TFromUtf8::MaxOutput(utf8.size()), Qt::Uninitialized);
    TFromUtf8 converter(bigEndian);
    char* const end = converter.Convert(utf8.constData(), utf8.size(), out.data());
    out.truncate(converter.Finish(end) - out.constData());
    return out;
}

char* TFromUtf8::WriteHeld(char* dst, bool atEnd) {
    int at = 0;
    while (at < heldSize_) {
        // A sequence the held bytes end in the middle of may go on in the next piece.
        if (!atEnd && LeadLength(held_[static_cast<size_t>(at)]) > heldSize_ - at) break;
        at += PutSequence(held_.data() + at, held_.data() + heldSize_, dst, bigEndian_);
    }
    std::memmove(held_.data(), held_.data() + at, static_cast<size_t>(heldSize_ - at));
    heldSize_ -= at;
    return dst;
}

char* TFromUtf8::Convert(const char* data, qsizetype size, char* dst) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    // The rest of a sequence the last piece began, one byte at a time: it holds no more
    // than a sequence.
    while (heldSize_ > 0 && p < end) {
        held_[static_cast<size_t>(heldSize_++)] = *p++;
        dst = WriteHeld(dst, false);
    }
    while (p < end) {
        // Most text is ASCII: eight bytes a step while it lasts.
        while (end - p >= 8 && EightAscii(p)) {
            for (int i = 0; i < 8; ++i) dst = PutUnit(dst, p[i], bigEndian_);
            p += 8;
        }
        if (p == end) break;
        if (LeadLength(*p) > end - p) {
            // Cut off by the end of the piece: held for the next one.
            heldSize_ = static_cast<int>(end - p);
            std::memcpy(held_.data(), p, static_cast<size_t>(heldSize_));
            break;
        }
        p += PutSequence(p, end, dst, bigEndian_);
    }
    return dst;
}

char* TFromUtf8::Finish(char* dst) { return WriteHeld(dst, true); }

}  // namespace Utf16Transcode
