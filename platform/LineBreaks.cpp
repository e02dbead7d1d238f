#include "platform/LineBreaks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/HugePages.h"

namespace {

// The first c in [from, end), or end.
const char* Find(const char* from, const char* end, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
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

}  // namespace

TLineBreakConverter::TLineBreakConverter(LineBreak style)
    : break_{style == LineBreak::Lf ? '\n' : '\r', '\n'},
      breakSize_(style == LineBreak::CrLf ? 2 : 1) {}

char* TLineBreakConverter::Convert(const char* data, qsizetype size, char* dst) {
    const char* p = data;
    const char* const end = data + size;
    if (p == end) return dst;
    // The CR's break is written already: its LF belongs to it.
    if (afterCr_ && *p == '\n') ++p;
    afterCr_ = false;
    const char* nextCr = Find(p, end, '\r');
    const char* nextLf = Find(p, end, '\n');
    while (p != end) {
        const char* at = std::min(nextCr, nextLf);
        std::memcpy(dst, p, static_cast<size_t>(at - p));
        dst += at - p;
        if (at == end) break;
        std::memcpy(dst, break_.data(), static_cast<size_t>(breakSize_));
        dst += breakSize_;
        p = at + 1;
        if (*at == '\r') {
            if (p == end)
                afterCr_ = true;
            else if (*p == '\n')
                ++p;  // CR LF counts once
        }
        if (nextCr < p) nextCr = Find(p, end, '\r');
        if (nextLf < p) nextLf = Find(p, end, '\n');
    }
    return dst;
}

namespace {

// Every break single (no CR LF among them), with the starts the lines will have: line i moves up
// by i bytes, and its break becomes CR LF, so no byte needs looking at.
void MoveLinesBySingleBreaks(char* data, qsizetype size, const std::vector<qsizetype>& crLfStarts) {
    qsizetype from = size;  // the end of the line being moved, as it lies now
    for (auto i = static_cast<qsizetype>(crLfStarts.size()) - 1; i > 0; --i) {
        const qsizetype to = crLfStarts[static_cast<size_t>(i)];
        const qsizetype start = to - i;  // where the line lies now
        std::memmove(data + to, data + start, static_cast<size_t>(from - start));
        data[to - 2] = '\r';
        data[to - 1] = '\n';
        from = start - 1;  // before its single break
    }
}

}  // namespace

void MakeLineBreaksCrLf(QByteArray& bytes, const LineBreakCounts& counts,
                        const std::vector<qsizetype>& crLfStarts) {
    if (counts.lf == 0 && counts.cr == 0) return;
    qsizetype from = bytes.size();  // what is left to move: [0, from)
    qsizetype to = from + counts.lf + counts.cr;
    bytes.resize(to);
    char* const data = bytes.data();
    if (counts.crLf == 0 && static_cast<qsizetype>(crLfStarts.size()) == counts.Total() + 1) {
        MoveLinesBySingleBreaks(data, from, crLfStarts);
        return;
    }
    // The last CR and the last LF before `end`, or -1. Looked for a window at a time, since a
    // checked build reads the whole range it is given before the search begins.
    const auto lastOf = [data](qsizetype end, char c) -> qsizetype {
        constexpr qsizetype kWindow = qsizetype(64) * 1024;
        for (qsizetype start = end; start > 0; end = start) {
            start = std::max<qsizetype>(0, end - kWindow);
            const void* hit = memrchr(data + start, c, static_cast<size_t>(end - start));
            if (hit) return static_cast<const char*>(hit) - data;
        }
        return -1;
    };
    // A kind of byte the counts have none of is not looked for: a file of LFs has no CR.
    qsizetype lastCr = counts.cr + counts.crLf > 0 ? lastOf(from, '\r') : -1;
    qsizetype lastLf = counts.lf + counts.crLf > 0 ? lastOf(from, '\n') : -1;
    while (to != from) {
        const qsizetype at = std::max(lastCr, lastLf);  // the last break's last byte
        if (at < 0) break;                              // never, with the bytes' own counts
        const qsizetype tail = from - at - 1;
        // An LF after a CR is one break with it. Decided before the break is written, which
        // may land on these very bytes.
        const bool crLf = data[at] == '\n' && at > 0 && data[at - 1] == '\r';
        to -= tail;
        std::memmove(data + to, data + at + 1, static_cast<size_t>(tail));
        to -= 2;
        data[to] = '\r';
        data[to + 1] = '\n';
        from = crLf ? at - 1 : at;
        if (lastCr >= from) lastCr = lastOf(from, '\r');
        if (lastLf >= from) lastLf = lastOf(from, '\n');
    }
}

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

namespace {

// Counts the breaks of the bytes, and calls lineAfter(start) for each with where the line after
// it will start once every break is CR LF.
template <class F>
LineBreakCounts CountLineBreaksTaking(const QByteArray& bytes, F&& lineAfter) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    LineBreakCounts counts;
    qsizetype grown = 0;       // bytes the breaks so far gain as CR LF
    const char* next = begin;  // the start of the line after the last break taken
    const auto take = [&](const char* at) {
        if (at < next) return;  // the LF of a CR LF taken already
        const int length = LineBreakLength(at, end);
        if (length == 2) {
            ++counts.crLf;
        } else {
            ++(*at == '\r' ? counts.cr : counts.lf);
            ++grown;
        }
        next = at + length;
        lineAfter(next - begin + grown);
    };
    const char* p = begin;
#if defined(__SSE2__)
    // Both break bytes sixteen at a time: one pass, however the lines end.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        for (; mask != 0; mask &= mask - 1) take(p + std::countr_zero(mask));
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n') take(p);
    }
    return counts;
}

}  // namespace

LineBreakCounts CountLineBreaks(const QByteArray& bytes, std::vector<qsizetype>& crLfStarts) {
    crLfStarts.clear();
    crLfStarts.reserve(static_cast<size_t>(bytes.size() / 64 + 1));
    PreferHugePages(crLfStarts.data(), static_cast<qsizetype>(crLfStarts.capacity()) *
                                           static_cast<qsizetype>(sizeof(qsizetype)));
    crLfStarts.push_back(0);
    return CountLineBreaksTaking(bytes,
                                 [&crLfStarts](qsizetype start) { crLfStarts.push_back(start); });
}

LineBreakCounts CountLineBreaks(const QByteArray& bytes, LinePoints& crLfLines) {
    constexpr qsizetype kSpacing = LinePoint::kSpacing;
    std::vector<LinePoint>& points = crLfLines.points;
    points.clear();
    points.reserve(static_cast<size_t>(bytes.size() / kSpacing + 1));
    points.push_back({});
    qsizetype next = kSpacing;  // where the next point stands
    qsizetype breaks = 0;
    const LineBreakCounts counts = CountLineBreaksTaking(bytes, [&](qsizetype start) {
        // The points up to the break's LF, the byte before `start`, come before it.
        for (; next < start; next += kSpacing) points.push_back({next, breaks});
        ++breaks;
    });
    const qsizetype size = bytes.size() + counts.lf + counts.cr;
    for (; next < size; next += kSpacing) points.push_back({next, breaks});
    crLfLines.lines = breaks + 1;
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
    TLineBreakConverter converter(style);
    out.truncate(converter.Convert(bytes.constData(), bytes.size(), out.data()) - out.constData());
    return out;
}

QByteArray ConvertLineBreaks(const QByteArray& bytes, const LineBreakCounts& counts,
                             LineBreak style) {
    if (AllOfStyle(counts, style)) return bytes;
    TLineBreakConverter converter(style);
    const qsizetype breakBytes = counts.crLf * 2 + counts.lf + counts.cr;
    const qsizetype breakSize = converter.MaxOutput(1);
    QByteArray out(bytes.size() - breakBytes + counts.Total() * breakSize, Qt::Uninitialized);
    converter.Convert(bytes.constData(), bytes.size(), out.data());
    return out;
}
