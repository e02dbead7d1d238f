#include "platform/TextEncoding.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <QStringDecoder>

#include "platform/CodePage.h"
#include "platform/Utf16Transcode.h"

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8MarkSize = 3;
constexpr qsizetype kUtf16MarkSize = 2;
// Stray bytes a UTF-8 file may have without valid multi-byte characters to vouch for it.
constexpr qsizetype kBytesPerStray = qsizetype{16} * 1024;
constexpr qsizetype kMultiBytePerStray = 8;
constexpr qsizetype kScanBlock = qsizetype{64} * 1024;

bool StartsWith(const QByteArray& bytes, const char* prefix, qsizetype size) {
    return bytes.size() >= size && std::memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a lead byte starts: the sequence's length (0 for no sequence) and the range its second
// byte must lie in, which keeps out overlong forms, surrogates and code points beyond U+10FFFF.
struct Shape {
    int length;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

Shape ShapeOfLead(unsigned char b) {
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

constexpr quint64 kHighBits = 0x8080808080808080ULL;

quint64 Word(const char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The first byte above 0x7F in [p, stop), or stop. Most text is ASCII: sixteen bytes a step
// while it lasts, and a word with a byte above 0x7F says where that byte is.
const char* SkipAscii(const char* p, const char* stop) {
    if constexpr (std::endian::native == std::endian::little) {
        while (stop - p >= 16) {
            const quint64 first = Word(p) & kHighBits;
            const quint64 second = Word(p + 8) & kHighBits;
            if ((first | second) == 0) {
                p += 16;
                continue;
            }
            if (first != 0) return p + std::countr_zero(first) / 8;
            return p + 8 + std::countr_zero(second) / 8;
        }
    }
    while (p < stop && static_cast<unsigned char>(*p) < 0x80) ++p;
    return p;
}

// The bytes above 0x7F in [p, end), eight at a time: one lane a byte, summed before a lane
// could pass 255.
qsizetype CountHighBytes(const char* p, const char* end) {
    constexpr qsizetype kWordsPerSum = 255;
    constexpr quint64 kLaneOnes = 0x0101010101010101ULL;
    constexpr quint64 kPairMask = 0x00FF00FF00FF00FFULL;
    qsizetype count = 0;
    while (end - p >= 8) {
        const char* const stop = p + std::min<qsizetype>((end - p) / 8, kWordsPerSum) * 8;
        quint64 lanes = 0;
        for (; p < stop; p += 8) lanes += (Word(p) >> 7) & kLaneOnes;
        // Eight lanes of at most 255 to four of at most 510, then their sum.
        const quint64 pairs = (lanes & kPairMask) + ((lanes >> 8) & kPairMask);
        count += static_cast<qsizetype>((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; p < end; ++p) count += static_cast<unsigned char>(*p) >> 7;
    return count;
}

// Scans the sequences that start in [p, stop), which may end as far as end; returns where the
// next one starts. `high` counts the bytes above 0x7F scanned.
const char* ScanUtf8Block(const char* p, const char* stop, const char* end,
                          TextEncoding::Utf8Scan& scan, qsizetype& high) {
    for (p = SkipAscii(p, stop); p < stop; p = SkipAscii(p, stop)) {
        const int length = TextEncoding::Utf8SequenceLength(p, end);
        if (length == 0) {
            ++scan.stray;
            ++high;
            ++p;
        } else {
            ++scan.multiByte;
            high += length;
            p += length;
        }
    }
    return p;
}

// UTF-8 apart from at most a few stray bytes: the rule that tells it from Windows-1252. The
// size counts no line break, so a file saved in another style of break reads the same.
bool IsMostlyUtf8(const TextEncoding::Utf8Scan& scan, const char* data, qsizetype size) {
    if (scan.stray == 0) return true;
    if (scan.multiByte >= kMultiBytePerStray * scan.stray) return true;
    // Too many stray bytes for the whole size: the line breaks need no counting.
    if (scan.stray * kBytesPerStray > size) return false;
    const qsizetype breaks =
        std::count(data, data + size, '\r') + std::count(data, data + size, '\n');
    return scan.stray * kBytesPerStray <= size - breaks;
}

// Every character as UTF-8; a lone surrogate, which is no character, becomes U+FFFD.
QByteArray Utf8OfUtf16(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            text[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return text.toUtf8();
}

}  // namespace

namespace TextEncoding {

int Utf8SequenceLength(const char* p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const Shape shape = ShapeOfLead(s[0]);
    if (shape.length <= 1) return shape.length;
    if (end - p < shape.length || s[1] < shape.secondLow || s[1] > shape.secondHigh) return 0;
    for (int i = 2; i < shape.length; ++i) {
        if (!IsContinuation(s[i])) return 0;
    }
    return shape.length;
}

Utf8Scan ScanUtf8(const char* data, qsizetype size) {
    Utf8Scan scan;
    qsizetype high = 0;
    ScanUtf8Block(data, data + size, data + size, scan, high);
    return scan;
}

FileEncoding DetectEncoding(const QByteArray& file) {
    FileEncoding result;
    if (StartsWith(file, "\xFF\xFE", kUtf16MarkSize) || StartsWith(file, "\xFE\xFF", 2)) {
        result.encoding = file[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        result.byteOrderMark = true;
        if (file.size() % 2 != 0) result.oddByte = file.right(1);
        return result;
    }
    const bool mark = StartsWith(file, kUtf8Mark, kUtf8MarkSize);
    const qsizetype skip = mark ? kUtf8MarkSize : 0;
    const char* const begin = file.constData() + skip;
    const char* const end = file.constData() + file.size();
    const qsizetype size = end - begin;
    // Every valid multi-byte character holds at least two bytes above 0x7F, and every stray
    // byte is one: what is left of them bounds what the rest of the file can still change.
    const qsizetype highTotal = CountHighBytes(begin, end);
    Utf8Scan scan;
    qsizetype highSeen = 0;
    for (const char* p = begin; p < end && highSeen < highTotal;) {
        p = ScanUtf8Block(p, end - p > kScanBlock ? p + kScanBlock : end, end, scan, highSeen);
        const qsizetype highLeft = highTotal - highSeen;
        // UTF-8 for certain: were every byte above 0x7F left a stray one, the valid multi-byte
        // characters would still outnumber them eight to one.
        if (scan.multiByte >= kMultiBytePerStray * (scan.stray + highLeft)) break;
        // Windows-1252 for certain once neither way to UTF-8 remains open: the rest of the
        // file, all its bytes above 0x7F in two-byte characters, could not outnumber the stray
        // bytes eight to one, and there are too many of them for the file's size.
        if (scan.multiByte + highLeft / 2 < kMultiBytePerStray * scan.stray &&
            scan.stray * kBytesPerStray > size) {
            break;
        }
    }
    if (IsMostlyUtf8(scan, begin, size)) {
        result.byteOrderMark = mark;
        return result;
    }
    result.encoding = Encoding::Windows1252;
    return result;
}

QByteArray DecodeToBuffer(const QByteArray& file, const FileEncoding& encoding) {
    switch (encoding.encoding) {
        case Encoding::Windows1252:
            return file;
        case Encoding::Utf8:
            return encoding.byteOrderMark ? file.mid(kUtf8MarkSize) : file;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            break;
    }
    const qsizetype units = (file.size() - kUtf16MarkSize) / 2;
    if (units <= 0) return QByteArray();
    return Utf16Transcode::ToUtf8(file.constData() + kUtf16MarkSize, units,
                                  encoding.encoding == Encoding::Utf16Be);
}

QByteArray EncodeFromBuffer(const QByteArray& buffer, const FileEncoding& encoding) {
    switch (encoding.encoding) {
        case Encoding::Windows1252:
            return buffer;
        case Encoding::Utf8:
            return encoding.byteOrderMark ? QByteArray(kUtf8Mark) + buffer : buffer;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            break;
    }
    const bool bigEndian = encoding.encoding == Encoding::Utf16Be;
    return QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE") +
           Utf16Transcode::FromUtf8(buffer, bigEndian) + encoding.oddByte;
}

QByteArray EncodeEntered(const QString& text, Encoding encoding) {
    if (encoding == Encoding::Windows1252) return CodePage::Encode(CodePage::Admit(text));
    return Utf8OfUtf16(text);
}

QString ToString(const QByteArray& buffer, Encoding encoding) {
    if (encoding == Encoding::Windows1252) return CodePage::Decode(buffer);
    // A U+FEFF at the start is text here: the file's own mark is never in the buffer.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(buffer);
}

}  // namespace TextEncoding
