// Telling a file's encoding: the rule that weighs what the check of its bytes as UTF-8 found
// (platform/Utf8Checks.cpp).
#include <algorithm>
#include <cstring>

#include "platform/EncodingDetection.h"
#include "platform/Utf8Sequence.h"

namespace {

using EncodingDetection::CountHighBytes;
using EncodingDetection::CountHighBytesInParts;
using EncodingDetection::ScanUtf8Block;
using EncodingDetection::ScanUtf8InParts;
using TextEncoding::Utf8Scan;

// Stray bytes a UTF-8 file may have without valid multi-byte characters to vouch for it.
constexpr qsizetype kBytesPerStray = qsizetype{16} * 1024;
constexpr qsizetype kMultiBytePerStray = 8;
constexpr qsizetype kScanBlock = qsizetype{64} * 1024;
// Still undecided after this much and UTF-8 so far, a large file is scanned to its end in parts
// side by side; a file of more than twice this has its bytes above 0x7F counted so too.
constexpr qsizetype kScanAlone = qsizetype{1} << 20;

bool StartsWith(const QByteArray& bytes, const char* prefix, qsizetype size) {
    return bytes.size() >= size && std::memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

// UTF-8 apart from at most a few stray bytes: the rule that tells it from Windows-1252. The
// size counts no line break, so a file saved in another style of break reads the same.
bool IsMostlyUtf8(const Utf8Scan& scan, const char* data, qsizetype size) {
    if (scan.stray == 0) return true;
    if (scan.multiByte >= kMultiBytePerStray * scan.stray) return true;
    // Too many stray bytes for the whole size: the line breaks need no counting.
    if (scan.stray * kBytesPerStray > size) return false;
    const qsizetype breaks =
        std::count(data, data + size, '\r') + std::count(data, data + size, '\n');
    return scan.stray * kBytesPerStray <= size - breaks;
}

}  // namespace

namespace TextEncoding {

int Utf8SequenceLength(const char* p, const char* end) { return Utf8Sequence::Length(p, end); }

Utf8Scan ScanUtf8(const char* data, qsizetype size) {
    if (size > 2 * kScanAlone) return ScanUtf8InParts(data, data + size);
    Utf8Scan scan;
    qsizetype high = 0;
    ScanUtf8Block(data, data + size, data + size, scan, high);
    return scan;
}

FileEncoding DetectEncoding(const QByteArray& file) {
    constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
    constexpr qsizetype kUtf8MarkSize = 3;
    FileEncoding result;
    if (StartsWith(file, "\xFF\xFE", 2) || StartsWith(file, "\xFE\xFF", 2)) {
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
    const qsizetype highTotal =
        size > 2 * kScanAlone ? CountHighBytesInParts(begin, end) : CountHighBytes(begin, end);
    Utf8Scan scan;
    qsizetype highSeen = 0;
    for (const char* p = begin; p < end && highSeen < highTotal;) {
        if (p - begin >= kScanAlone && end - p > kScanAlone &&
            scan.multiByte >= kMultiBytePerStray * scan.stray) {
            // UTF-8 so far, but not for certain: the rest is counted to its end, as fast as may
            // be. (Windows-1252 is told by its first stray bytes, and on its own.)
            const Utf8Scan rest = ScanUtf8InParts(p, end);
            scan.multiByte += rest.multiByte;
            scan.stray += rest.stray;
            break;
        }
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

}  // namespace TextEncoding
