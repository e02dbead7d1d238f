#pragma once

// The shape of one UTF-8 sequence, inline for the loops that look at every character: the
// encoding's check of a file and the conversions of the buffer's bytes.
namespace Utf8Sequence {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid sequence at p (1 for ASCII, up to 4), or 0 for a stray byte. The
// range of the second byte keeps out overlong forms, surrogates and code points beyond
// U+10FFFF.
inline int Length(const char* p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = s[0];
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead < 0xC2) {
        return 0;
    } else if (lead < 0xE0) {
        length = 2;
    } else if (lead < 0xF0) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead < 0xF5) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || s[1] < secondLow || s[1] > secondHigh) return 0;
    for (int i = 2; i < length; ++i) {
        if (!IsContinuation(s[i])) return 0;
    }
    return length;
}

}  // namespace Utf8Sequence
