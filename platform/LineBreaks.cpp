#include "platform/LineBreaks.h"

#include <algorithm>
#include <cstring>

namespace {

// The first c in [from, end), or end.
const char* Find(const char* from, const char* end, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}

QByteArray BreakBytes(LineBreak style) {
    switch (style) {
        case LineBreak::Lf:
            return QByteArrayLiteral("\n");
        case LineBreak::Cr:
            return QByteArrayLiteral("\r");
        case LineBreak::CrLf:
            break;
    }
    return QByteArrayLiteral("\r\n");
}

// True when every break of the bytes is already one of the style.
bool AllOfStyle(const LineBreakCounts& counts, LineBreak style) {
    switch (style) {
        case LineBreak::Lf:
            return counts.crLf == 0 && counts.cr == 0;
        case LineBreak::Cr:
            return counts.crLf == 0 && counts.lf == 0;
        case LineBreak::CrLf:
            break;
    }
    return counts.lf == 0 && counts.cr == 0;
}

// Writes the bytes with every break made brk to dst, which has room; returns the length.
qsizetype WriteConverted(const QByteArray& bytes, const QByteArray& brk, char* const out) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    char* dst = out;
    const char* nextCr = Find(begin, end, '\r');
    const char* nextLf = Find(begin, end, '\n');
    const char* p = begin;
    while (p != end) {
        const char* at = std::min(nextCr, nextLf);
        std::memcpy(dst, p, static_cast<size_t>(at - p));
        dst += at - p;
        if (at == end) break;
        std::memcpy(dst, brk.constData(), static_cast<size_t>(brk.size()));
        dst += brk.size();
        p = at + LineBreakLength(at, end);
        if (nextCr < p) nextCr = Find(p, end, '\r');
        if (nextLf < p) nextLf = Find(p, end, '\n');
    }
    return dst - out;
}

}  // namespace

LineBreakCounts CountLineBreaks(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // memchr keeps both passes at memory speed.
    LineBreakCounts counts;
    qsizetype lfs = 0;
    for (const char* p = begin; (p = Find(p, end, '\n')) != end; ++p) {
        ++lfs;
        if (p != begin && p[-1] == '\r') ++counts.crLf;
    }
    counts.lf = lfs - counts.crLf;
    for (const char* p = begin; (p = Find(p, end, '\r')) != end; ++p) {
        if (p + 1 == end || p[1] != '\n') ++counts.cr;
    }
    return counts;
}

LineBreak MostFrequentLineBreak(const LineBreakCounts& counts) {
    if (counts.lf >= counts.crLf && counts.lf >= counts.cr) return LineBreak::Lf;
    return counts.crLf >= counts.cr ? LineBreak::CrLf : LineBreak::Cr;
}

QByteArray ConvertLineBreaks(const QByteArray& bytes, LineBreak style) {
    if (style == LineBreak::CrLf) return ConvertLineBreaks(bytes, CountLineBreaks(bytes), style);
    // One byte a break: the result is never longer, so it needs no counting first, and bytes
    // without the other break byte are already in the style.
    const char other = style == LineBreak::Lf ? '\r' : '\n';
    if (!bytes.contains(other)) return bytes;
    QByteArray out(bytes.size(), Qt::Uninitialized);
    out.truncate(WriteConverted(bytes, BreakBytes(style), out.data()));
    return out;
}

QByteArray ConvertLineBreaks(const QByteArray& bytes, const LineBreakCounts& counts,
                             LineBreak style) {
    if (AllOfStyle(counts, style)) return bytes;
    const QByteArray brk = BreakBytes(style);
    const qsizetype breakBytes = counts.crLf * 2 + counts.lf + counts.cr;
    QByteArray out(bytes.size() - breakBytes + counts.Total() * brk.size(), Qt::Uninitialized);
    WriteConverted(bytes, brk, out.data());
    return out;
}
