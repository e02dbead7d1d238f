#include "platform/TextEncoding.h"

#include <algorithm>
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
constexpr qsizetype kScanBlock = qsizetype{1} << 20;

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

// True when the eight bytes at p are all ASCII.
bool EightAscii(const char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Scans the sequences that start in [p, stop), which may end as far as end; returns where the
// next one starts.
const char* ScanUtf8Block(const char* p, const char* stop, const char* end,
                          TextEncoding::Utf8Scan& scan) {
    while (p < stop) {
        // Most text is ASCII: eight bytes a step while it lasts.
        while (stop - p >= 8 && EightAscii(p)) p += 8;
        if (p >= stop) break;
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const int length = TextEncoding::Utf8SequenceLength(p, end);
        if (length == 0) {
            ++scan.stray;
            ++p;
        } else {
            ++scan.multiByte;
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
    ScanUtf8Block(data, data + size, data + size, scan);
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
    Utf8Scan scan;
    for (const char* p = begin; p < end;) {
        p = ScanUtf8Block(p, end - p > kScanBlock ? p + kScanBlock : end, end, scan);
        // Windows-1252 for certain once neither way to UTF-8 remains open: the rest of the
        // file, all of it in two-byte characters, could not outnumber the stray bytes eight
        // to one, and there are too many of them for the file's size.
        const qsizetype mostMoreMultiByte = (end - p) / 2;
        if (scan.multiByte + mostMoreMultiByte < kMultiBytePerStray * scan.stray &&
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
    TFileEncoder encoder(encoding);
    if (!encoder.Transcodes()) {
        const QByteArray prefix = encoder.Prefix();
        return prefix.isEmpty() ? buffer : prefix + buffer;
    }
    QByteArray out = encoder.Prefix();
    const qsizetype head = out.size();
    out.resize(head + TFileEncoder::MaxOutput(buffer.size()));
    char* const end = encoder.Convert(buffer.constData(), buffer.size(), out.data() + head);
    out.truncate(encoder.Finish(end) - out.constData());
    return out + encoder.Suffix();
}

TFileEncoder::TFileEncoder(const FileEncoding& encoding) : encoding_(encoding) {
    if (encoding.encoding == Encoding::Utf16Le || encoding.encoding == Encoding::Utf16Be) {
        utf16_.emplace(encoding.encoding == Encoding::Utf16Be);
    }
}

QByteArray TFileEncoder::Prefix() const {
    switch (encoding_.encoding) {
        case Encoding::Windows1252:
            return {};
        case Encoding::Utf8:
            return encoding_.byteOrderMark ? QByteArray(kUtf8Mark) : QByteArray();
        case Encoding::Utf16Le:
            return QByteArrayLiteral("\xFF\xFE");
        case Encoding::Utf16Be:
            break;
    }
    return QByteArrayLiteral("\xFE\xFF");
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
