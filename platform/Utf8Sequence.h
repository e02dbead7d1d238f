#pragma once

// The shape of one UTF-8 sequence, inline for the loops that look at every character: the
// encoding's check of a file and the conversions of the buffer's bytes.
namespace Utf8Sequence {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a lead byte starts: the sequence's length (0 for no sequence) and the range its second
// byte must lie in, which keeps out overlong forms, surrogates and code points beyond U+10FFFF.
struct Shape {
    int length;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

inline Shape ShapeOfLead(unsigned char b) {
    if (b < 0x80) return {1};
    if (b >= 0xC2 && b <= 0xDF) return {2};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {4};
    return {0};
}

// The length of the valid sequence at p (1 for ASCII, up to 4), or 0 for a stray byte.
inline int Length(const char* p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const Shape shape = ShapeOfLead(s[0]);
    if (shape.length <= 1) return shape.length;
    if (end - p < shape.length || s[1] < shape.secondLow || s[1] > shape.secondHigh) return 0;
    for (int i = 2; i < shape.length; ++i) {
        if (!IsContinuation(s[i])) return 0;
    }
    return shape.length;
}

}  // namespace Utf8Sequence
