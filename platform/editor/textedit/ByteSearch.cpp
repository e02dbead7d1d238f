#include "platform/editor/textedit/ByteSearch.h"

#include <array>
#include <cstring>

#include <QString>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/TextEncoding.h"
#include "platform/TextRules.h"

namespace textedit {

const ByteClasses& ByteClasses::Get() {
    static const ByteClasses classes = [] {
        ByteClasses c;
        for (int b = 0; b < 256; ++b) {
            const QChar ch = CodePage::ToChar(static_cast<unsigned char>(b));
            int folded = CodePage::ToByte(QChar(ch.toCaseFolded()));
            if (folded < 0) folded = CodePage::ToByte(QChar(ch.toLower()));
            c.fold[b] = static_cast<unsigned char>(folded < 0 ? b : folded);
        }
        return c;
    }();
    return classes;
}

const ByteClasses& ByteClasses::Utf8() {
    static const ByteClasses classes = [] {
        ByteClasses c;
        c.utf8 = true;
        for (int b = 0; b < 256; ++b) {
            const bool ascii = b < 0x80;
            c.fold[b] = static_cast<unsigned char>(ascii ? QChar::toCaseFolded(char32_t(b)) : b);
        }
        return c;
    }();
    return classes;
}

namespace {

// Whether the UTF-8 character at [p, end), or the one ending just before p, is a letter or
// digit; a stray byte is neither.
bool Utf8WordAt(const char* p, const char* end) {
    const int n = TextEncoding::Utf8SequenceLength(p, end);
    if (n == 0) return false;
    return TextRules::IsWordChar(TextEncoding::DecodeUtf8(p, n));
}

bool Utf8WordBefore(const char* text, qsizetype start) {
    for (qsizetype from = start - 1; from >= std::max<qsizetype>(0, start - 4); --from) {
        if (TextEncoding::Utf8SequenceLength(text + from, text + start) == start - from)
            return Utf8WordAt(text + from, text + start);
    }
    return false;
}

bool IsWholeWord(const char* text, qsizetype size, qsizetype start, qsizetype end,
                 const ByteClasses& classes) {
    if (classes.utf8) {
        if (start > 0 && Utf8WordBefore(text, start)) return false;
        return end >= size || !Utf8WordAt(text + end, text + size);
    }
    if (start > 0 && TextRules::IsWordByte(text[start - 1])) return false;
    return end >= size || !TextRules::IsWordByte(text[end]);
}

// Boyer-Moore-Horspool over folded bytes.
qsizetype FindFolded(const char* text, qsizetype from, qsizetype to, const QByteArray& pattern,
                     qsizetype& next, const ByteClasses& classes) {
    const auto& fold = classes.fold;
    const qsizetype m = pattern.size();
    std::array<unsigned char, 256> pat;  // a pattern is at most 255 bytes
    for (qsizetype i = 0; i < m; ++i) pat[i] = fold[static_cast<unsigned char>(pattern[i])];
    std::array<qsizetype, 256> shift;
    shift.fill(m);
    for (qsizetype i = 0; i + 1 < m; ++i) shift[pat[i]] = m - 1 - i;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    for (qsizetype i = from; i + m <= to;) {
        const unsigned char last = fold[t[i + m - 1]];
        if (last == pat[m - 1]) {
            qsizetype j = m - 2;
            while (j >= 0 && fold[t[i + j]] == pat[j]) --j;
            if (j < 0) {
                next = i + 1;
                return i;
            }
        }
        i += shift[last];
    }
    return -1;
}

}  // namespace

qsizetype FindBytes(const char* text, qsizetype size, qsizetype from, qsizetype to,
                    const QByteArray& pattern, bool matchCase, bool wholeWord,
                    const ByteClasses& classes) {
    const qsizetype m = pattern.size();
    if (to > size) to = size;
    if (m == 0 || m > 255 || from < 0 || to - from < m) return -1;
    qsizetype at = from;
    while (at + m <= to) {
        qsizetype found = -1;
        qsizetype next = 0;
        if (matchCase) {
            const void* hit = memmem(text + at, static_cast<size_t>(to - at), pattern.constData(),
                                     static_cast<size_t>(m));
            if (hit) {
                found = static_cast<const char*>(hit) - text;
                next = found + 1;
            }
        } else {
            found = FindFolded(text, at, to, pattern, next, classes);
        }
        if (found < 0) return -1;
        if (!wholeWord || IsWholeWord(text, size, found, found + m, classes)) return found;
        at = next;
    }
    return -1;
}

}  // namespace textedit
