#include "platform/editor/textedit/LineIndex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

constexpr qsizetype kBlock = 64;
// Room kept for the points that close up the gaps an edit widens.
constexpr qsizetype kGapPoints = 8;

// Bit i set when p[i] is an LF, for the 64 bytes from p.
uint64_t LfMask(const char* p) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const auto bits = [&lf, p](int i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + qsizetype{16} * i));
        return uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
               << (16 * i);
    };
    return bits(0) | bits(1) | bits(2) | bits(3);
#else
    uint64_t mask = 0;
    for (int i = 0; i < kBlock; ++i) mask |= uint64_t{p[i] == '\n'} << i;
    return mask;
#endif
}

// The bits set, without the library call that std::popcount becomes for a processor that may
// lack the instruction.
qsizetype Popcount(uint64_t x) {
    x -= (x >> 1) & 0x5555'5555'5555'5555ULL;
    x = (x & 0x3333'3333'3333'3333ULL) + ((x >> 2) & 0x3333'3333'3333'3333ULL);
    x = (x + (x >> 4)) & 0x0F0F'0F0F'0F0F'0F0FULL;
    return static_cast<qsizetype>((x * 0x0101'0101'0101'0101ULL) >> 56);
}

// The LFs of [p, p + n): how many, and where the last one lies in *last (left alone when none).
qsizetype CountLfs(const char* p, qsizetype n, qsizetype* last) {
    qsizetype count = 0;
    qsizetype i = 0;
    for (; n - i >= kBlock; i += kBlock) {
        const uint64_t mask = LfMask(p + i);
        if (mask == 0) continue;
        count += Popcount(mask);
        if (last) *last = i + 63 - std::countl_zero(mask);
    }
    for (; i < n; ++i) {
        if (p[i] != '\n') continue;
        ++count;
        if (last) *last = i;
    }
    return count;
}

// Where the k-th LF of [p, p + n) lies, k >= 1, or -1 with k lessened by the LFs there.
qsizetype FindLf(const char* p, qsizetype n, qsizetype& k) {
    if (k == 1) {  // the next line, as lines are walked
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(n));
        return lf ? static_cast<const char*>(lf) - p : -1;
    }
    qsizetype i = 0;
    for (; n - i >= kBlock; i += kBlock) {
        uint64_t mask = LfMask(p + i);
        if (mask == 0) continue;
        if (k == 1) return i + std::countr_zero(mask);
        const qsizetype count = Popcount(mask);
        if (count < k) {
            k -= count;
            continue;
        }
        for (; k > 1; --k) mask &= mask - 1;
        return i + std::countr_zero(mask);
    }
    for (; i < n; ++i) {
        if (p[i] == '\n' && --k == 0) return i;
    }
    return -1;
}

// The LFs of [from, to) of the text, and where the last one lies (left alone when none).
qsizetype CountIn(const TextBuffer& text, qsizetype from, qsizetype to, qsizetype* last) {
    qsizetype count = 0;
    qsizetype at = from;
    text.ForEachSpan(from, to - from, [&](const char* data, qsizetype n) {
        qsizetype lastHere = -1;
        count += CountLfs(data, n, last ? &lastHere : nullptr);
        if (last && lastHere >= 0) *last = at + lastHere;
        at += n;
        return true;
    });
    return count;
}

// Room for `extra` more points without a reallocation when they are added, grown the way the
// vector grows by itself, so that making room before every edit keeps adding amortised O(1).
void MakeRoom(std::vector<LinePoint>& points, qsizetype extra) {
    const size_t needed = points.size() + static_cast<size_t>(extra);
    if (points.capacity() >= needed) return;
    try {
        points.reserve(std::max(needed, points.capacity() * 2));
    } catch (const std::bad_alloc&) {
        points.reserve(needed);  // the least that will do
    }
}

}  // namespace

qsizetype LineIndex::BreaksIn(const QByteArray& bytes) {
    return CountLfs(bytes.constData(), bytes.size(), nullptr);
}

LineIndex::LineIndex() : points_{LinePoint{}} {
    for (LinePoint& f : found_) f.line = -1;
}

void LineIndex::Reset(qsizetype lines, std::vector<LinePoint> points) noexcept {
    points_ = std::move(points);
    if (points_.empty()) points_.push_back({});  // never, for the points of a text
    shiftFrom_ = points_.size();
    shiftPos_ = 0;
    shiftLine_ = 0;
    lines_ = lines;
    for (LinePoint& f : found_) f.line = -1;
}

std::vector<LinePoint> LineIndex::PointsOf(const std::vector<qsizetype>& lineStarts,
                                           qsizetype size) {
    std::vector<LinePoint> points;
    points.reserve(static_cast<size_t>(size / kSpacing + 1));
    points.push_back({});
    size_t line = 0;  // the last line starting at or before `at`
    for (qsizetype at = kSpacing; at < size; at += kSpacing) {
        while (line + 1 < lineStarts.size() && lineStarts[line + 1] <= at) ++line;
        points.push_back({at, static_cast<qsizetype>(line)});
    }
    return points;
}

bool LineIndex::PointsOfCrLfText(const QByteArray& text, std::vector<LinePoint>& points,
                                 qsizetype* lines) {
    const char* const data = text.constData();
    const qsizetype size = text.size();
    const char* const end = data + size;
    points.clear();
    points.reserve(static_cast<size_t>(size / kSpacing + 1));
    points.push_back({});
    qsizetype next = kSpacing;  // where the next point stands
    qsizetype breaks = 0;
    // One pass: each line is checked for a stray CR while it is still in the cache.
    const char* line = data;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
        if (p == data || p[-1] != '\r') return false;
        if (p - 1 > line && std::memchr(line, '\r', static_cast<size_t>(p - 1 - line)))
            return false;
        for (const qsizetype at = p - data; next <= at; next += kSpacing)
            points.push_back({next, breaks});
        ++breaks;
        line = p + 1;
    }
    if (std::memchr(line, '\r', static_cast<size_t>(end - line))) return false;
    for (; next < size; next += kSpacing) points.push_back({next, breaks});
    *lines = breaks + 1;
    return true;
}

size_t LineIndex::PointBefore(qsizetype pos) const {
    // The point found last or the one after it, as the text is read along.
    const size_t last = points_.size() - 1;
    const size_t h = std::min(hint_, last);
    if (PointAt(h).pos <= pos) {
        if (h == last || PointAt(h + 1).pos > pos) return h;
        if (h + 1 == last || PointAt(h + 2).pos > pos) return hint_ = h + 1;
    }
    size_t lo = 0;  // points_[0] is position 0
    size_t hi = points_.size();
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (PointAt(mid).pos <= pos) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hint_ = lo;
}

size_t LineIndex::PointBeforeLine(qsizetype line) const {
    const size_t last = points_.size() - 1;
    const size_t h = std::min(hint_, last);
    if (PointAt(h).line < line) {
        if (h == last || PointAt(h + 1).line >= line) return h;
        if (h + 1 == last || PointAt(h + 2).line >= line) return hint_ = h + 1;
    }
    size_t lo = 0;  // line 0 at position 0, before any line asked for
    size_t hi = points_.size();
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (PointAt(mid).line < line) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hint_ = lo;
}

void LineIndex::Remember(qsizetype start, qsizetype line) const {
    found_[nextFound_] = {start, line};
    nextFound_ = (nextFound_ + 1) % kRemembered;
}

qsizetype LineIndex::Start(const TextBuffer& text, qsizetype line) const {
    line = std::min(line, lines_ - 1);
    if (line <= 0) return 0;
    // The nearest known place before the LF that ends the line before, and the next point,
    // which that LF lies before.
    const size_t point = PointBeforeLine(line);
    LinePoint from = PointAt(point);
    const qsizetype limit = point + 1 < points_.size() ? PointAt(point + 1).pos : text.Size();
    for (const LinePoint& f : found_) {
        if (f.line == line) return f.pos;
        if (f.line >= 0 && f.line < line && f.pos > from.pos) from = f;
    }
    qsizetype k = line - from.line;
    qsizetype at = from.pos;
    qsizetype lf = -1;
    text.ForEachSpan(from.pos, limit - from.pos, [&](const char* data, qsizetype n) {
        const qsizetype i = FindLf(data, n, k);
        if (i >= 0) {
            lf = at + i;
            return false;
        }
        at += n;
        return true;
    });
    // Only a file shortened under its pages, or one that can no longer be read, loses the LFs
    // its index counted: such a line starts where the LF was to be found by, and finding it
    // never looks further.
    Q_ASSERT(lf >= 0 || (text.Paged() && text.Paged()->Lost()));
    if (lf < 0) return limit;
    Remember(lf + 1, line);
    return lf + 1;
}

qsizetype LineIndex::LineOf(const TextBuffer& text, qsizetype pos) const {
    pos = std::clamp<qsizetype>(pos, 0, text.Size());
    LinePoint from = PointAt(PointBefore(pos));
    for (const LinePoint& f : found_) {
        if (f.line >= 0 && f.pos <= pos && f.pos > from.pos) from = f;
    }
    qsizetype last = -1;
    const qsizetype breaks = CountIn(text, from.pos, pos, &last);
    if (breaks == 0) return from.line;
    Remember(last + 1, from.line + breaks);
    return from.line + breaks;
}

void LineIndex::ForEachLine(const TextBuffer& text, qsizetype from, qsizetype to, LineVisitor visit,
                            void* context) const {
    to = std::min(to, lines_);
    if (from >= to) return;
    qsizetype line = from;
    qsizetype start = Start(text, from);
    qsizetype at = start;  // where the span being looked through begins
    text.ForEachSpan(start, text.Size() - start, [&](const char* data, qsizetype n) {
        // The LF at data[i] ends a line; false once the last line asked for is visited.
        const auto lineEnds = [&](qsizetype i) {
            visit(context, start, at + i - 1);  // before its CR
            start = at + i + 1;
            return ++line < to;
        };
        qsizetype i = 0;
        for (; n - i >= kBlock; i += kBlock) {
            for (uint64_t mask = LfMask(data + i); mask != 0; mask &= mask - 1) {
                if (!lineEnds(i + std::countr_zero(mask))) return false;
            }
        }
        for (; i < n; ++i) {
            if (data[i] == '\n' && !lineEnds(i)) return false;
        }
        at += n;
        return true;
    });
    if (line < to) {
        visit(context, start, text.Size());  // the last line, which no break ends
    } else {
        Remember(start, line);  // the line after, as walking on asks for it next
    }
}

void LineIndex::Append(qsizetype end, qsizetype breaks, const std::vector<LinePoint>& points) {
    const qsizetype linesBefore = lines_ - 1;
    // Grown by halves, as parts keep coming; and before anything changes.
    if (points_.capacity() < points_.size() + points.size())
        points_.reserve(std::max(points_.size() + points.size(), points_.capacity() * 3 / 2));
    // Stored as the points after the pending shift are, so that the shift applies to them too.
    for (const LinePoint& p : points)
        points_.push_back({end + p.pos - shiftPos_, linesBefore + p.line - shiftLine_});
    lines_ += breaks;
}

LineIndex::Edit LineIndex::Prepare(const TextBuffer& text, qsizetype pos, qsizetype removed,
                                   const QByteArray& bytes) {
    Edit edit;
    edit.pos = pos;
    edit.removed = removed;
    edit.inserted = bytes.size();
    const qsizetype line = LineOf(text, pos);
    if (removed > 0) edit.removedBreaks = LineOf(text, pos + removed) - line;
    // The inserted bytes get points of their own, where they will stand.
    const char* data = bytes.constData();
    const qsizetype n = bytes.size();
    edit.points.reserve(static_cast<size_t>(n / kSpacing));
    qsizetype breaks = 0;
    for (qsizetype off = 0; off < n; off += kSpacing) {
        if (off > 0) edit.points.push_back({pos + off, line + breaks});
        breaks += CountLfs(data + off, std::min(kSpacing, n - off), nullptr);
    }
    edit.insertedBreaks = breaks;
    MakeRoom(points_, static_cast<qsizetype>(edit.points.size()) + kGapPoints);
    return edit;
}

void LineIndex::SettleShift(size_t i) noexcept {
    if (shiftPos_ != 0 || shiftLine_ != 0) {
        for (size_t j = shiftFrom_; j < i; ++j) {
            points_[j].pos += shiftPos_;
            points_[j].line += shiftLine_;
        }
        for (size_t j = i; j < shiftFrom_; ++j) {
            points_[j].pos -= shiftPos_;
            points_[j].line -= shiftLine_;
        }
    }
    shiftFrom_ = i;
}

void LineIndex::SplitGap(const TextBuffer& text, size_t i) noexcept {
    while (points_.size() < points_.capacity()) {
        const LinePoint from = PointAt(i);
        const qsizetype end = i + 1 < points_.size() ? PointAt(i + 1).pos : text.Size();
        if (end - from.pos <= 2 * kSpacing) return;
        const qsizetype at = from.pos + kSpacing;
        // Settled, before the shifted points: i + 1 <= shiftFrom_.
        points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       LinePoint{at, from.line + CountIn(text, from.pos, at, nullptr)});
        ++shiftFrom_;
        ++i;
    }
}

void LineIndex::Apply(const TextBuffer& text, const Edit& edit) noexcept {
    const qsizetype end = edit.pos + edit.removed;
    const qsizetype byBytes = edit.inserted - edit.removed;
    const qsizetype byLines = edit.insertedBreaks - edit.removedBreaks;
    lines_ += byLines;
    // Points up to pos stay; those within the removed bytes go; those from its end on move.
    const size_t first = PointBefore(edit.pos) + 1;
    const size_t after = edit.removed > 0 ? PointBefore(end - 1) + 1 : first;
    SettleShift(after);
    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(first),
                  points_.begin() + static_cast<std::ptrdiff_t>(after));
    points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(first), edit.points.begin(),
                   edit.points.end());
    shiftFrom_ = first + edit.points.size();
    shiftPos_ += byBytes;
    shiftLine_ += byLines;
    if (shiftFrom_ >= points_.size()) {
        shiftFrom_ = points_.size();
        shiftPos_ = 0;
        shiftLine_ = 0;
    }
    // The gaps beside the edit may have grown: the later one first, so that the earlier keeps
    // its index.
    if (!edit.points.empty()) SplitGap(text, first + edit.points.size() - 1);
    SplitGap(text, first - 1);
    // A line start found before the edit stays one when the byte before it is kept.
    for (LinePoint& f : found_) {
        if (f.line < 0 || f.pos <= edit.pos) continue;
        if (f.pos > end) {
            f.pos += byBytes;
            f.line += byLines;
        } else {
            f.line = -1;
        }
    }
}

}  // namespace textedit
