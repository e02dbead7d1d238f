#pragma once

#include <QByteArray>
#include <array>

namespace textedit {

// Case folding by byte: of the code page, or of ASCII in UTF-8 text.
struct ByteClasses {
    std::array<unsigned char, 256> fold{};
    bool utf8 = false;  // the text is UTF-8: a character beyond ASCII is decoded for the word test
    static const ByteClasses& Get();
    // For UTF-8: ASCII letters fold, every other byte matches only itself.
    static const ByteClasses& Utf8();
};

// The first occurrence of `pattern` lying wholly within [from, to) of the `size` bytes at
// `text`, or -1. Patterns are at most 255 bytes.
// Without matchCase, bytes compare by their case-folded form; with wholeWord, a match counts
// only where neither the character before it nor the one after it is a letter or digit.
qsizetype FindBytes(const char* text, qsizetype size, qsizetype from, qsizetype to,
                    const QByteArray& pattern, bool matchCase, bool wholeWord,
                    const ByteClasses& classes = ByteClasses::Get());

}  // namespace textedit
