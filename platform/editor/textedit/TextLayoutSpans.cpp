// The spans of a row that Qt lays out: the checkpoints of a long line's x, the cache of spans
// laid out, and a position's x within a row and the position at an x.
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"

namespace textedit {

namespace {

constexpr size_t kCachedSpans = 256;  // a few screens of rows
constexpr qreal kUnbounded = 1e6;     // the width a span's line is laid out in: never reached

}  // namespace

// The first unit of the character at pos. With an a at 10, an emoji of four bytes at 11 and the
// end at 15, posOfUnit is 10, 11, 11, 15: position 11 gives unit 1 and 15 gives unit 3.
qsizetype TextLayout::Piece::UnitOf(qsizetype pos) const {
    return std::lower_bound(posOfUnit.begin(), posOfUnit.end(), pos) - posOfUnit.begin();
}

// Pieces stand in byte order, so the first one that ends past pos holds it; a pos past the last
// gives the right edge. A plain span has no pieces and would give its start's x, so callers test
// `plain` first.
qreal TextLayout::Span::XOf(qsizetype pos) const {
    for (const Piece& p : pieces) {
        if (pos >= p.end) continue;
        if (p.kind != Piece::Kind::Text) return p.x;
        // A piece that starts with a right-to-left word has its first position on the right.
        return p.x + p.text->lineAt(0).cursorToX(static_cast<int>(p.UnitOf(pos)));
    }
    return pieces.empty() ? x : pieces.back().x + pieces.back().width;
}

qsizetype TextLayout::Span::PositionAtX(qreal at) const {
    if (pieces.empty() || at < x) return start;
    for (const Piece& p : pieces) {
        if (at >= p.x + p.width) continue;
        if (p.kind != Piece::Kind::Text) return at < p.x + p.width / 2 ? p.start : p.end;
        const int unit = p.text->lineAt(0).xToCursor(at - p.x, QTextLine::CursorBetweenCharacters);
        return p.posOfUnit[static_cast<size_t>(
            std::clamp<qsizetype>(unit, 0, static_cast<qsizetype>(p.posOfUnit.size()) - 1))];
    }
    return end;
}

// Keeps a reference, so the buffer has to outlive the layout. Measuring the default font fills the
// tables before the first question.
TextLayout::TextLayout(const TextBuffer& buffer) : buffer_(buffer) { SetFont(QFont()); }

// May leave fewer than k + 1 checkpoints when the line ends first, so callers look at the size or
// keep pos within the row.
void TextLayout::FillCheckpoints(const Row& row, qsizetype k) const {
    LongLine& c = LongLineCache(row.line);
    while (static_cast<qsizetype>(c.xAt.size()) <= k) {
        // Counted from the row's start and not from the last cut, so shifted cuts do not add up:
        // after a cut at 1031 the next boundary is still 2048.
        const qsizetype boundary = row.start + static_cast<qsizetype>(c.xAt.size()) * kStep;
        if (boundary > row.end) return;
        qreal cx = c.xAt.back();
        qsizetype next = row.end;
        qsizetype cut = -1;
        char32_t before = 0;  // the character before ch, unless it is the stretch's first
        ForEachChar(c.xAtPos.back(), row.end, kStep, [&](const Char& ch) {
            // In UTF-8 the cut may lie some characters past the boundary; the walk goes on adding
            // advances until it gets there, so the stored x and position belong together.
            if (cut < 0 && ch.pos >= boundary) {
                cut = buffer_.Utf8() ? CutFrom(ch.pos, row.end, before) : ch.pos;
            }
            if (cut >= 0 && ch.pos >= cut) {
                next = ch.pos;
                return false;
            }
            cx += CharAdvance(ch, cx);
            before = ch.standIn ? 0 : ch.code;
            return true;
        });
        c.xAt.push_back(cx);
        c.xAtPos.push_back(next);
    }
}

qsizetype TextLayout::CutFrom(qsizetype pos, qsizetype lineEnd, char32_t before) const {
    const QByteArray bytes = buffer_.Read(pos, std::min(kCutReach + 4, lineEnd - pos));
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    for (const char* p = begin; p < end && p - begin < kCutReach; ++p) {
        if (*p == ' ') return pos + (p - begin) + 1;
    }
    for (const char* p = begin; p < end && p - begin < kCutReach;) {
        const Char c = CharOf(p, end, pos + (p - begin));
        if (c.standIn || !ContinuesCluster(before, c.code)) return c.pos;
        before = c.code;
        p += c.length;
    }
    return pos;  // a cluster longer than the reach: cut inside it
}

std::shared_ptr<const TextLayout::Span> TextLayout::Stretch(const Row& row, qsizetype k) const {
    // The stretch ends where the next checkpoint starts, so that one is needed too; the line's
    // last stretch ends with the row.
    FillCheckpoints(row, k + 1);
    const LongLine& c = longLine_;
    const auto n = static_cast<qsizetype>(c.xAtPos.size());
    if (k >= n) return nullptr;
    const qsizetype to = k + 1 < n ? c.xAtPos[static_cast<size_t>(k + 1)] : row.end;
    return CachedSpan(c.xAtPos[static_cast<size_t>(k)], to, c.xAt[static_cast<size_t>(k)]);
}

// A row that is not stretched gives null when it is plain, but a stretch is returned plain or not,
// so callers still test `plain`.
std::shared_ptr<const TextLayout::Span> TextLayout::SpanAt(const Row& row, qsizetype pos) const {
    if (!buffer_.Utf8()) return nullptr;
    if (!Stretched(row)) {
        auto span = CachedSpan(row.start, row.end, 0);
        return span->plain ? nullptr : span;
    }
    // Only a first guess, as a checkpoint can lie past its nominal byte: with checkpoint 1 at
    // 1031, offset 1026 gives k 1 and steps back to 0.
    qsizetype k = (pos - row.start) / kStep;
    FillCheckpoints(row, k);
    const LongLine& c = longLine_;
    k = std::min(k, static_cast<qsizetype>(c.xAtPos.size()) - 1);
    while (k > 0 && c.xAtPos[static_cast<size_t>(k)] > pos) --k;
    return Stretch(row, k);
}

std::shared_ptr<const TextLayout::Span> TextLayout::SpanAtX(const Row& row, qreal x) const {
    if (!buffer_.Utf8()) return nullptr;
    if (!Stretched(row)) return SpanAt(row, row.start);
    return Stretch(row, CheckpointAtX(row, x));
}

qsizetype TextLayout::CheckpointAtX(const Row& row, qreal x) const {
    LongLine& c = LongLineCache(row.line);
    // Checkpoints as far as x, then a binary search among them.
    while (c.xAt.back() < x &&
           row.start + static_cast<qsizetype>(c.xAt.size()) * kStep <= row.end) {
        // Adds one checkpoint; where the boundary lies past the row it would add none, which is
        // why the loop tests for that.
        FillCheckpoints(row, static_cast<qsizetype>(c.xAt.size()));
    }
    auto it = std::upper_bound(c.xAt.begin(), c.xAt.end(), x);
    if (it != c.xAt.begin()) --it;
    return it - c.xAt.begin();
}

std::shared_ptr<const TextLayout::Span> TextLayout::CachedSpan(qsizetype from, qsizetype to,
                                                               qreal x) const {
    for (Cached& c : spans_) {
        // The x can be compared exactly because it comes from a stored checkpoint or is 0. The
        // text is not compared, so TextChanged has to drop the spans an edit reaches.
        if (c.span->start == from && c.span->end == to && c.span->x == x) {
            c.used = ++spanClock_;
            return c.span;
        }
    }
    auto span = MakeSpan(from, to, x);
    if (spans_.size() >= kCachedSpans) {
        const auto oldest = std::min_element(spans_.begin(), spans_.end(),
                                             [](auto& a, auto& b) { return a.used < b.used; });
        spans_.erase(oldest);
    }
    spans_.push_back({span, ++spanClock_});
    return span;
}

std::shared_ptr<const TextLayout::Span> TextLayout::MakeSpan(qsizetype from, qsizetype to,
                                                             qreal x) const {
    auto span = std::make_shared<Span>();
    span->start = from;
    span->end = to;
    span->x = x;
    const QByteArray bytes = buffer_.Read(from, to - from);
    // Plain spans are cached without pieces, so the scan for bytes beyond ASCII is not repeated.
    span->plain = std::all_of(bytes.begin(), bytes.end(),
                              [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (span->plain) return span;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The rows run left to right; a right-to-left run is reordered within its piece.
    option.setTextDirection(Qt::LeftToRight);
    // Makes naturalTextWidth count spaces at a piece's end; otherwise the next piece would start
    // on top of them.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    Piece run{Piece::Kind::Text, -1, -1, x, 0, nullptr, {}};
    QString text;
    auto flush = [&](qsizetype end) {
        if (text.isEmpty()) return;
        run.end = end;
        run.posOfUnit.push_back(end);
        run.text = std::make_shared<QTextLayout>(text, shapingFont_, device_);
        run.text->setTextOption(option);
        run.text->setCacheEnabled(true);
        run.text->beginLayout();
        QTextLine line = run.text->createLine();
        line.setLineWidth(kUnbounded);
        line.setPosition(QPointF(0, 0));
        run.text->endLayout();
        run.width = line.naturalTextWidth();
        x += run.width;
        span->pieces.push_back(std::move(run));
        run = Piece{Piece::Kind::Text, -1, -1, x, 0, nullptr, {}};
        text.clear();
    };
    ForEachChar(from, to, kChunk, [&](const Char& c) {
        if (c.standIn || c.code == '\t') {
            // The text before it is laid out first, which brings x up to this character; a tab's
            // width depends on that x.
            flush(c.pos);
            const qreal w = CharAdvance(c, x);
            span->pieces.push_back({c.standIn ? Piece::Kind::StandIn : Piece::Kind::Tab,
                                    c.pos,
                                    c.pos + c.length,
                                    x,
                                    w,
                                    nullptr,
                                    {}});
            x += w;
            // The next run starts after this piece, not where flush left it.
            run.x = x;
            return true;
        }
        if (text.isEmpty()) run.start = c.pos;
        const QString unit = QString::fromUcs4(&c.code, 1);
        text += unit;
        run.posOfUnit.insert(run.posOfUnit.end(), unit.size(), c.pos);
        return true;
    });
    flush(to);
    return span;
}

std::vector<std::shared_ptr<const TextLayout::Span>> TextLayout::SpansInView(const Row& row,
                                                                             qreal fromX,
                                                                             qreal toX) const {
    std::vector<std::shared_ptr<const Span>> spans;
    if (!buffer_.Utf8()) return spans;
    if (!Stretched(row)) {
        if (auto span = SpanAt(row, row.start)) spans.push_back(std::move(span));
        return spans;
    }
    auto span = SpanAtX(row, fromX);
    // A stretch of ASCII among them is drawn a byte at a time, as the painter's own; a line of
    // ASCII only is drawn as before.
    bool any = false;
    while (span) {
        any = any || !span->plain;
        spans.push_back(span);
        if (span->end >= row.end || span->x >= toX) break;
        // The end of one stretch is the checkpoint of the next, so SpanAt finds the following one.
        span = SpanAt(row, span->end);
    }
    // In a mixed view plain stretches stay in the list without pieces; a caller has to check
    // `plain` on each.
    if (!any) spans.clear();
    return spans;
}

qreal TextLayout::XOf(const Row& row, qsizetype pos) const {
    if (const auto span = SpanAt(row, pos); span && !span->plain) return span->XOf(pos);
    qreal x = 0;
    qsizetype at = row.start;
    if (Stretched(row)) {
        LongLine& c = LongLineCache(row.line);
        // Starting at the nearest checkpoint before pos leaves about kStep bytes to add up,
        // however long the line is. pos must not lie past the row's end.
        qsizetype k = (pos - row.start) / kStep;
        FillCheckpoints(row, k);
        while (k > 0 && c.xAtPos[static_cast<size_t>(k)] > pos) --k;
        x = c.xAt[static_cast<size_t>(k)];
        at = c.xAtPos[static_cast<size_t>(k)];
    }
    ForEachChar(at, pos, kChunk, [&](const Char& ch) {
        x += CharAdvance(ch, x);
        return true;
    });
    return x;
}

qsizetype TextLayout::PositionAtX(const Row& row, qreal x) const {
    qsizetype found = -1;
    if (const auto span = SpanAtX(row, x); span && !span->plain) {
        found = span->PositionAtX(x);
        // A hit at the row's end goes on to the rule for wrapped rows below.
        if (found < row.end) return found;
    } else {
        qsizetype at = row.start;
        qreal cx = 0;
        if (Stretched(row)) {
            const auto k = static_cast<size_t>(CheckpointAtX(row, x));
            const LongLine& c = longLine_;
            at = std::min(row.end, c.xAtPos[k]);
            cx = c.xAt[k];
        }
        ForEachChar(at, row.end, kChunk, [&](const Char& ch) {
            const qreal w = CharAdvance(ch, cx);
            // The left half of a character gives its own position, the right half the next: for
            // one from 20 to 30, x 24 stays and 25 moves on.
            if (x < cx + w / 2) {
                found = ch.pos;
                return false;
            }
            cx += w;
            return true;
        });
        if (found >= 0) return found;
    }
    // The end of a wrapped row that is not the last stands before its break: the next row.
    if (wrap_ && row.end < buffer_.LineEnd(row.line)) {
        // RowOf gives row.end itself to the next row, so the start of the last character is the
        // furthest position in this one.
        return std::max(row.start, buffer_.CharStartBefore(row.end));
    }
    return row.end;
}

qreal TextLayout::RowWidth(const Row& row) const {
    if (!IsLong(row)) return XOf(row, row.end);
    LongLine& c = LongLineCache(row.line);
    if (c.fullWidth < 0) c.fullWidth = XOf(row, row.end);
    return c.fullWidth;
}

}  // namespace textedit
