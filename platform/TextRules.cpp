#include "platform/TextRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/LineBreaks.h"
#include "platform/Utf8Sequence.h"

namespace {

constexpr std::array<char, 3> kReplacement{'\xEF', '\xBF', '\xBD'};  // U+FFFD

// For each byte of the code page, the byte its character enters as from outside: itself, or
// '?' for those shown as a stand-in.
const std::array<char, 256>& CodePageReentered() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            // A break is CR LF in the buffer and comes back as one.
            t[b] = b == '\r' || b == '\n' ? static_cast<char>(b)
                                          : CodePage::EnteredByte(CodePage::Chars()[b]);
        }
        return t;
    }();
    return table;
}

bool ChangesOnEntry(char byte) {
    return CodePageReentered()[static_cast<unsigned char>(byte)] != byte;
}

// Whether every byte that comes back otherwise is NUL or lies in 80..9F, the bytes the word
// test of MayChange looks for.
bool ChangesOnlyInWordTest() {
    static const bool only = [] {
        for (int b = 0; b < 256; ++b) {
            if (ChangesOnEntry(static_cast<char>(b)) && b != 0 && (b < 0x80 || b > 0x9F))
                return false;
        }
        return true;
    }();
    return only;
}

// Whether one of the eight bytes of the word is NUL or lies in 80..9F.
bool MayChange(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t zero = (word - kOnes) & ~word & kHighs;
    const std::uint64_t flipped = word ^ kHighs;  // 80..9F become 00..1F
    const std::uint64_t c1 = (flipped - kOnes * 0x20) & ~flipped & kHighs;
    return (zero | c1) != 0;
}

// The first byte of the code page's text that enters as another, or `end`.
const char* FirstChangedByte(const char* p, const char* const end) {
    if (ChangesOnlyInWordTest()) {
        // Eight bytes at a time past words holding none of the bytes that may change.
        for (std::uint64_t word = 0; end - p >= 8; p += 8) {
            std::memcpy(&word, p, sizeof word);
            if (MayChange(word)) {
                const char* const hit = std::find_if(p, p + 8, ChangesOnEntry);
                if (hit != p + 8) return hit;
            }
        }
    }
    return std::find_if(p, end, ChangesOnEntry);
}

QByteArray ReenteredCodePage(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const first = FirstChangedByte(begin, begin + bytes.size());
    if (first == begin + bytes.size()) return bytes;
    QByteArray out = bytes;
    char* const data = out.data();  // a copy of its own
    const auto& table = CodePageReentered();
    for (qsizetype i = first - begin; i < out.size(); ++i)
        data[i] = table[static_cast<unsigned char>(data[i])];
    return out;
}

QByteArray ReenteredUtf8(const QByteArray& bytes) {
    const TextEncoding::Utf8Scan scan = TextEncoding::ScanUtf8(bytes.constData(), bytes.size());
    if (scan.stray == 0) return bytes;
    // Each stray byte becomes the three of U+FFFD.
    QByteArray out;
    out.reserve(bytes.size() + 2 * scan.stray);
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    const char* run = p;  // the valid text since the last stray byte
    while (p < end) {
        const int length = TextEncoding::Utf8SequenceLength(p, end);
        if (length > 0) {
            p += length;
            continue;
        }
        out.append(run, p - run);
        out.append(kReplacement.data(), kReplacement.size());
        run = ++p;
    }
    out.append(run, end - run);
    return out;
}

}  // namespace

namespace TextRules {

QByteArray FromOutside(const QString& text, TextEncoding::Encoding encoding) {
    return TextEncoding::EncodeEntered(text, encoding, TextEncoding::Breaks::Converted);
}

QByteArray FromOutsideUtf8(QByteArray utf8, TextEncoding::Encoding encoding) {
    if (encoding == TextEncoding::Encoding::Windows1252)
        return FromOutside(QString::fromUtf8(utf8), encoding);
    // Shared when valid, and then this the only owner, so that the breaks move in place.
    utf8 = ReenteredUtf8(utf8);
    MakeLineBreaksCrLf(utf8, CountLineBreaks(utf8));
    return utf8;
}

namespace {

bool IsContinuation(char byte) {
    return Utf8Sequence::IsContinuation(static_cast<unsigned char>(byte));
}

// The bytes of the character that `byte` starts; 1 or 0 when it starts none of several bytes.
int LengthByLead(char byte) {
    return Utf8Sequence::ShapeOfLead(static_cast<unsigned char>(byte)).length;
}

// Where a character that the end cuts short starts, or `end`.
const char* CutCharacter(const char* begin, const char* end) {
    for (int back = 1; back <= 3 && end - back >= begin; ++back) {
        const char byte = end[-back];
        if (IsContinuation(byte)) continue;
        return LengthByLead(byte) > back ? end - back : end;
    }
    return end;
}

// Room for `more` bytes after the text's end, doubled as it grows.
void MakeRoom(QByteArray& text, qsizetype more) {
    if (text.capacity() - text.size() < more)
        text.reserve(std::max(2 * text.capacity(), text.size() + more));
}

}  // namespace

EnteredUtf8::EnteredUtf8(TextEncoding::Encoding encoding) : encoding_(encoding) {}

void EnteredUtf8::Add(const char* data, qsizetype size) {
    const char* p = data;
    const char* const end = data + size;
    if (encoding_ == TextEncoding::Encoding::Windows1252) {
        MakeRoom(text_, size);
        text_.append(data, size);  // made characters at the end, as FromOutsideUtf8 does
        return;
    }
    if (heldSize_ > 0) {
        // The held start of a character and what follows it here decide it as one text would.
        const int length = LengthByLead(held_[0]);
        std::array<char, 4> joined = held_;
        int joinedSize = heldSize_;
        while (joinedSize < length && p + (joinedSize - heldSize_) < end &&
               IsContinuation(p[joinedSize - heldSize_])) {
            joined[static_cast<size_t>(joinedSize)] = p[joinedSize - heldSize_];
            ++joinedSize;
        }
        if (joinedSize < length && p + (joinedSize - heldSize_) == end) {
            held_ = joined;  // still cut short: this part was all of its continuation
            heldSize_ = joinedSize;
            return;
        }
        if (Utf8Sequence::Length(joined.data(), joined.data() + joinedSize) == length) {
            AddValid(joined.data(), length);
            p += length - heldSize_;
        } else {
            AddWhole(held_.data(), heldSize_);  // each of its bytes a stray one
        }
        heldSize_ = 0;
    }
    const char* const cut = CutCharacter(p, end);
    AddWhole(p, cut - p);
    std::copy(cut, end, held_.begin());
    heldSize_ = static_cast<int>(end - cut);
}

QByteArray EnteredUtf8::Finish() {
    if (encoding_ == TextEncoding::Encoding::Windows1252)
        return FromOutside(QString::fromUtf8(text_), encoding_);
    for (; heldSize_ > 0; --heldSize_) AddValid(kReplacement.data(), kReplacement.size());
    return std::move(text_);
}

void EnteredUtf8::AddWhole(const char* data, qsizetype size) {
    if (TextEncoding::ScanUtf8(data, size).stray == 0) return AddValid(data, size);
    const QByteArray valid = ReenteredUtf8(QByteArray::fromRawData(data, size));
    AddValid(valid.constData(), valid.size());
}

void EnteredUtf8::AddValid(const char* data, qsizetype size) {
    const qsizetype at = text_.size();
    const qsizetype most = breaks_.MaxOutput(size);
    MakeRoom(text_, most);
    text_.resize(at + most);  // within the room: nothing is written to it
    char* const end = breaks_.Convert(data, size, text_.data() + at);
    text_.resize(end - text_.constData());
}

QString ForDisplay(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    return TextEncoding::ToString(bytes, encoding, TextEncoding::Breaks::Converted);
}

QByteArray ForDisplayUtf8(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    return TextEncoding::ToUtf8(bytes, encoding, TextEncoding::Breaks::Converted);
}

bool SameBufferForm(TextEncoding::Encoding a, TextEncoding::Encoding b) {
    return (a == TextEncoding::Encoding::Windows1252) == (b == TextEncoding::Encoding::Windows1252);
}

QByteArray Reentered(const QByteArray& bytes, TextEncoding::Encoding encoding) {
    return encoding == TextEncoding::Encoding::Windows1252 ? ReenteredCodePage(bytes)
                                                           : ReenteredUtf8(bytes);
}

bool IsWordByte(unsigned char byte) {
    static const std::array<bool, 256> word = [] {
        std::array<bool, 256> w{};
        for (int b = 0; b < 256; ++b) {
            w[b] = CodePage::ToChar(static_cast<unsigned char>(b)).isLetterOrNumber();
        }
        return w;
    }();
    return word[byte];
}

bool IsWordChar(char32_t code) { return QChar::isLetterOrNumber(code); }

}  // namespace TextRules
