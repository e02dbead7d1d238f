#include "platform/CodePage.h"

#include <array>

namespace {

// 0x80..0x9F of Windows-1252. Zero marks the five undefined bytes.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Visible stand-ins: the control picture for NUL, and small squares for 0x81, 0x8D, 0x8F,
// 0x90, 0x9D in that order. None of them is in the code page, so nothing typed or pasted can
// collide with them.
constexpr char16_t kNulStandIn = 0x2400;
constexpr std::array<unsigned char, 5> kUndefinedBytes = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
constexpr char16_t kFirstUndefinedStandIn = 0x25A1;

struct Tables {
    std::array<char16_t, 256> toChar{};
    Tables() {
        for (int b = 0; b < 256; ++b) {
            toChar[b] = static_cast<char16_t>(b);
        }
        for (int b = 0x80; b < 0xA0; ++b) {
            toChar[b] = kHighControls[b - 0x80];
        }
        toChar[0] = kNulStandIn;
        for (size_t i = 0; i < kUndefinedBytes.size(); ++i) {
            toChar[kUndefinedBytes[i]] = static_cast<char16_t>(kFirstUndefinedStandIn + i);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

bool IsStandIn(char16_t c) {
    return c == kNulStandIn ||
           (c >= kFirstUndefinedStandIn && c < kFirstUndefinedStandIn + kUndefinedBytes.size());
}

}  // namespace

namespace CodePage {

QChar ToChar(unsigned char byte) { return QChar(tables().toChar[byte]); }

const std::array<char16_t, 256>& Chars() { return tables().toChar; }

int ToByte(QChar ch) {
    const char16_t c = ch.unicode();
    if (c < 0x80 && c != 0) {
        return c;
    }
    if (c >= 0xA0 && c <= 0xFF) {
        return c;
    }
    if (c == kNulStandIn) {
        return 0;
    }
    if (c >= kFirstUndefinedStandIn && c < kFirstUndefinedStandIn + kUndefinedBytes.size()) {
        return kUndefinedBytes[c - kFirstUndefinedStandIn];
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

QString Decode(const QByteArray& bytes) {
    const auto& t = tables().toChar;
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (char b : bytes) {
        *dst++ = QChar(t[static_cast<unsigned char>(b)]);
    }
    return out;
}

QByteArray Encode(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (QChar c : text) {
        const int b = ToByte(c);
        *dst++ = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

char EnteredByte(char16_t c) {
    // A table of every code unit, from the code page's own mapping: a paste of a whole file
    // looks up each character beyond ASCII.
    static const std::array<char, 0x10000> bytes = [] {
        std::array<char, 0x10000> b{};
        for (size_t u = 0; u < b.size(); ++u) {
            const auto unit = static_cast<char16_t>(u);
            const int byte = IsStandIn(unit) ? -1 : ToByte(QChar(unit));
            b[u] = static_cast<char>(byte < 0 ? '?' : byte);
        }
        return b;
    }();
    return bytes[c];
}

}  // namespace CodePage
