#pragma once

#include <QByteArray>
#include <array>

namespace textedit {

// Case folding of the code page, by byte.
struct ByteClasses {
    std::array<unsigned char, 256> fold{};
    static const ByteClasses& Get();
};

// The first occurrence of `pattern` lying wholly within [from, to) of the `size` bytes at
// `text`, or -1. Patterns are at most 255 bytes.
// Without matchCase, bytes compare by their case-folded form; with wholeWord, a match counts
// only where neither the byte before it nor the byte after it is a letter or digit.
qsizetype FindBytes(const char* text, qsizetype size, qsizetype from, qsizetype to,
                    const QByteArray& pattern, bool matchCase, bool wholeWord);

}  // namespace textedit
