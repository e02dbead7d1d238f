#include "platform/editor/textedit/TextLayout.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/CodePage.h"
#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

constexpr qsizetype kLongLine = 4096;  // longer lines keep their layout in a cache
constexpr qsizetype kStep = 1024;      // bytes between the x checkpoints of a long line
constexpr qsizetype kChunk = 4096;
constexpr qsizetype kCutReach = 64;   // how far past a checkpoint a stretch may end
constexpr size_t kCachedSpans = 256;  // a few screens of rows
constexpr qreal kUnbounded = 1e6;     // the width a span's line is laid out in: never reached

// Whether a character continues the cluster of the one before it (a mark, a joiner, a
// variation or skin-tone selector, a tag, the second half of a flag), so a stretch must not
// start at it.
bool ContinuesCluster(char32_t before, char32_t code) {
    const auto category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
        return true;
    const auto regional = [](char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
    return code == 0x200D || before == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F) ||
           (code >= 0xE0100 && code <= 0xE01EF) || (regional(before) && regional(code));
}

}  // namespace

qsizetype TextLayout::Piece::UnitOf(qsizetype pos) const {
    return std::lower_bound(posOfUnit.begin(), posOfUnit.end(), pos) - posOfUnit.begin();
}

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

TextLayout::TextLayout(const TextBuffer& buffer) : buffer_(buffer) { SetFont(QFont()); }

void TextLayout::SetFont(const QFont& font, const QPaintDevice* device, qreal tabWidth) {
    if (measured_ && *measured_ == font && device == device_ && tabWidth == tabWidth_) return;
    measured_ = font;
    font_ = font;
    font_.setKerning(false);
    font_.setStyleStrategy(QFont::PreferNoShaping);
    shapingFont_ = font_;
    shapingFont_.setStyleStrategy(
        QFont::StyleStrategy(font_.styleStrategy() & ~QFont::PreferNoShaping));
    device_ = device;
    const QFontMetricsF fm = device ? QFontMetricsF(font_, device) : QFontMetricsF(font_);
    for (int b = 0; b < 256; ++b) {
        glyph_[b] = CodePage::ToChar(static_cast<unsigned char>(b));
        advance_[b] = fm.horizontalAdvance(glyph_[b]);
    }
    maxAdvance_ = std::max<qreal>(1, fm.maxWidth());
    minAdvance_ = maxAdvance_;
    for (int b = 0x20; b < 256; ++b) {
        if (advance_[b] > 0) minAdvance_ = std::min(minAdvance_, advance_[b]);
    }
    widestByte_ = std::max<qreal>(maxAdvance_, tabWidth);
    qreal ascii = 0;
    for (int b = 0x20; b < 0x7F; ++b) ascii += advance_[b];
    for (int b = 0; b < 256; ++b) widestByte_ = std::max(widestByte_, advance_[b]);
    meanAdvance_ = std::max<qreal>(1, ascii / (0x7F - 0x20));
    // On the screen rows stand on whole pixels, as close as the font's glyphs allow; on paper
    // they keep the font's leading between them, rounded up to whole dots of the printer.
    lineHeight_ =
        std::max<qreal>(1, device ? std::ceil(fm.height() + std::max<qreal>(0, fm.leading()))
                                  : std::round(fm.height()));
    ascent_ = fm.ascent();
    tabWidth_ = tabWidth;
    metrics_ = fm;
    wideAdvance_.clear();
    // A stand-in: two hex digits in a smaller size of the font, in a box.
    standInFont_ = font_;
    standInFont_.setPointSizeF(std::max<qreal>(1, font_.pointSizeF() * 0.7));
    if (font_.pointSizeF() <= 0) standInFont_.setPixelSize(std::max(1, font_.pixelSize() * 7 / 10));
    const QFontMetricsF small =
        device ? QFontMetricsF(standInFont_, device) : QFontMetricsF(standInFont_);
    standInWidth_ = std::ceil(small.horizontalAdvance(QStringLiteral("00")) + 4);
    widestByte_ = std::max(widestByte_, standInWidth_);  // a stand-in is one byte wide
    Reset();
}

qreal TextLayout::WideAdvance(char32_t code) const {
    const auto it = wideAdvance_.constFind(code);
    if (it != wideAdvance_.constEnd()) return *it;
    // What joins the character before it takes no room of its own once laid out.
    const qreal w =
        ContinuesCluster(0, code) ? 0 : metrics_.horizontalAdvance(QString::fromUcs4(&code, 1));
    wideAdvance_.insert(code, w);
    return w;
}

qreal TextLayout::CharAdvance(const Char& c, qreal x) const {
    if (c.standIn) return standInWidth_;
    if (c.code < 0x100 && (c.code < 0x80 || !buffer_.Utf8())) {
        return Advance(static_cast<unsigned char>(c.code), x);
    }
    return WideAdvance(c.code);
}

QString TextLayout::CharText(const Char& c) const {
    if (c.standIn) return QStringLiteral("%1").arg(uint(c.code), 2, 16, QChar(u'0')).toUpper();
    if (!buffer_.Utf8()) return QString(glyph_[c.code]);
    return QString::fromUcs4(&c.code, 1);
}

qreal TextLayout::Advance(unsigned char byte, qreal x) const {
    if (byte == '\t') return (std::floor(x / tabWidth_) + 1) * tabWidth_ - x;
    return advance_[byte];
}

void TextLayout::SetWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    Reset();
}

void TextLayout::SetBreaks(Breaks breaks) {
    if (breaks == breaks_) return;
    breaks_ = breaks;
    Reset();
}

void TextLayout::SetWidth(qreal width) { width_ = width; }

qreal TextLayout::WrapWidth() const { return std::max<qreal>(maxAdvance_, width_); }

qsizetype TextLayout::OneRowBytes() const {
    return static_cast<qsizetype>(WrapWidth() / widestByte_);
}

qsizetype TextLayout::EstimatedRows(qsizetype bytes) const {
    if (!wrap_) return 1;
    return std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(static_cast<qreal>(bytes) *
                                                                   meanAdvance_ / WrapWidth())));
}

bool TextLayout::IsLong(const Row& row) { return row.end - row.start > kLongLine; }

void TextLayout::Reset() {
    longLine_ = LongLine{};
    spans_.clear();
}

qsizetype TextLayout::RowEnd(qsizetype start, qsizetype lineEnd) const {
    if (!wrap_) return lineEnd;
    const qreal width = WrapWidth();
    // Read about a row's worth at a time: a long line holds many rows.
    const qsizetype rowBytes =
        std::clamp<qsizetype>(static_cast<qsizetype>(width / minAdvance_) + 2, 16, kChunk);
    qreal x = 0;
    qsizetype lastBreak = -1;  // just after the last space
    qsizetype end = lineEnd;
    ForEachChar(start, lineEnd, rowBytes, [&](const Char& c) {
        x += CharAdvance(c, x);
        if (!c.standIn && (c.code == ' ' || c.code == '\t')) {
            lastBreak = c.pos + c.length;  // spaces may hang past the edge
        } else if (x > width) {
            if (breaks_ == Breaks::Typeset) {
                end = TypesetRowEnd(start, c.pos, lineEnd);
                return false;
            }
            // At least one character a row.
            end = lastBreak > start ? lastBreak : c.pos > start ? c.pos : c.pos + c.length;
            return false;
        }
        return true;
    });
    return end;
}

qsizetype TextLayout::TypesetRowEnd(qsizetype start, qsizetype over, qsizetype lineEnd) const {
    // The rules look at the characters around a break, so a few past `over` are read too.
    constexpr qsizetype kContext = 8;
    const qsizetype to = std::min(lineEnd, over + kContext);
    QString text;
    std::vector<qsizetype> posOf;  // the position of the character each unit of text is part of
    ForEachChar(start, to, to - start, [&](const Char& c) {
        char32_t code = c.code;
        if (!buffer_.Utf8()) {
            code = CodePage::ToChar(static_cast<unsigned char>(c.code)).unicode();
        } else if (c.standIn && code >= 0x80) {
            code = QChar::ReplacementCharacter;  // a stray byte
        }
        const QString unit = QString::fromUcs4(&code, 1);
        text += unit;
        posOf.insert(posOf.end(), unit.size(), c.pos);
        return true;
    });
    posOf.push_back(to);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    const auto overUnit = std::lower_bound(posOf.begin(), posOf.end(), over) - posOf.begin();
    finder.setPosition(static_cast<qsizetype>(overUnit));
    if (!finder.isAtBoundary()) finder.toPreviousBoundary();
    // None within the row: it breaks anywhere, before the character that does not fit.
    if (finder.position() <= 0) return over > start ? over : start + buffer_.CharLength(start);
    return posOf[static_cast<size_t>(finder.position())];
}

TextLayout::LongLine& TextLayout::LongLineCache(qsizetype line) const {
    const qsizetype width = wrap_ ? static_cast<qsizetype>(WrapWidth()) : -1;
    if (longLine_.line != line || longLine_.width != width) {
        longLine_ = LongLine{};
        longLine_.line = line;
        longLine_.width = width;
        longLine_.rowStarts.push_back(buffer_.LineStart(line));
        longLine_.xAt.push_back(0);
        longLine_.xAtPos.push_back(buffer_.LineStart(line));
    }
    return longLine_;
}

std::vector<TextLayout::Row> TextLayout::LongLineRows(qsizetype line, qsizetype first,
                                                      qsizetype count) const {
    const qsizetype end = buffer_.LineEnd(line);
    LongLine& c = LongLineCache(line);
    while (!c.complete && static_cast<qsizetype>(c.rowStarts.size()) <= first + count) {
        const qsizetype next = RowEnd(c.rowStarts.back(), end);
        if (next >= end) {
            c.complete = true;
        } else {
            c.rowStarts.push_back(next);
        }
    }
    std::vector<Row> rows;
    const auto n = static_cast<qsizetype>(c.rowStarts.size());
    for (qsizetype r = first; r < std::min(n, first + count); ++r) {
        const qsizetype rowEnd = r + 1 < n ? c.rowStarts[static_cast<size_t>(r + 1)] : end;
        if (r + 1 >= n && !c.complete) break;
        rows.push_back({line, c.rowStarts[static_cast<size_t>(r)], rowEnd});
    }
    return rows;
}

std::vector<TextLayout::Row> TextLayout::Rows(qsizetype line, qsizetype first,
                                              qsizetype count) const {
    std::vector<Row> rows;
    const qsizetype start = buffer_.LineStart(line);
    const qsizetype end = buffer_.LineEnd(line);
    if (!wrap_) {
        if (first == 0 && count > 0) rows.push_back({line, start, end});
        return rows;
    }
    if (end - start > kLongLine) return LongLineRows(line, first, count);
    qsizetype at = start;
    for (qsizetype r = 0; r < first + count; ++r) {
        const qsizetype next = RowEnd(at, end);
        if (r >= first) rows.push_back({line, at, next});
        if (next >= end) break;
        at = next;
    }
    return rows;
}

qsizetype TextLayout::RowCountUpTo(qsizetype line, qsizetype limit) const {
    return static_cast<qsizetype>(Rows(line, 0, limit).size());
}

TextLayout::Row TextLayout::RowOf(qsizetype line, qsizetype pos, qsizetype* index) const {
    const qsizetype start = buffer_.LineStart(line);
    const qsizetype end = buffer_.LineEnd(line);
    if (!wrap_) {
        if (index) *index = 0;
        return {line, start, end};
    }
    if (end - start > kLongLine) {
        LongLine& c = LongLineCache(line);
        while (!c.complete && c.rowStarts.back() <= pos) {
            const qsizetype next = RowEnd(c.rowStarts.back(), end);
            if (next >= end) {
                c.complete = true;
            } else {
                c.rowStarts.push_back(next);
            }
        }
        auto it = std::upper_bound(c.rowStarts.begin(), c.rowStarts.end(), pos);
        if (it != c.rowStarts.begin()) --it;
        const auto r = static_cast<qsizetype>(it - c.rowStarts.begin());
        // A position at a row break belongs to the row it starts, unless it ends the line.
        const qsizetype rowEnd = r + 1 < static_cast<qsizetype>(c.rowStarts.size())
                                     ? c.rowStarts[static_cast<size_t>(r + 1)]
                                     : end;
        if (index) *index = r;
        return {line, *it, rowEnd};
    }
    qsizetype at = start;
    for (qsizetype r = 0;; ++r) {
        const qsizetype next = RowEnd(at, end);
        if (pos < next || next >= end) {
            if (index) *index = r;
            return {line, at, next};
        }
        at = next;
    }
}

void TextLayout::FillCheckpoints(const Row& row, qsizetype k) const {
    LongLine& c = LongLineCache(row.line);
    while (static_cast<qsizetype>(c.xAt.size()) <= k) {
        const qsizetype boundary = row.start + static_cast<qsizetype>(c.xAt.size()) * kStep;
        if (boundary > row.end) return;
        qreal cx = c.xAt.back();
        qsizetype next = row.end;
        qsizetype cut = -1;
        char32_t before = 0;  // the character before ch, unless it is the stretch's first
        ForEachChar(c.xAtPos.back(), row.end, kStep, [&](const Char& ch) {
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
    FillCheckpoints(row, k + 1);
    const LongLine& c = longLine_;
    const auto n = static_cast<qsizetype>(c.xAtPos.size());
    if (k >= n) return nullptr;
    const qsizetype to = k + 1 < n ? c.xAtPos[static_cast<size_t>(k + 1)] : row.end;
    return CachedSpan(c.xAtPos[static_cast<size_t>(k)], to, c.xAt[static_cast<size_t>(k)]);
}

std::shared_ptr<const TextLayout::Span> TextLayout::SpanAt(const Row& row, qsizetype pos) const {
    if (!buffer_.Utf8()) return nullptr;
    if (!Stretched(row)) {
        auto span = CachedSpan(row.start, row.end, 0);
        return span->plain ? nullptr : span;
    }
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
        FillCheckpoints(row, static_cast<qsizetype>(c.xAt.size()));
    }
    auto it = std::upper_bound(c.xAt.begin(), c.xAt.end(), x);
    if (it != c.xAt.begin()) --it;
    return it - c.xAt.begin();
}

std::shared_ptr<const TextLayout::Span> TextLayout::CachedSpan(qsizetype from, qsizetype to,
                                                               qreal x) const {
    for (Cached& c : spans_) {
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
    span->plain = std::all_of(bytes.begin(), bytes.end(),
                              [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (span->plain) return span;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The rows run left to right; a right-to-left run is reordered within its piece.
    option.setTextDirection(Qt::LeftToRight);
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
        span = SpanAt(row, span->end);
    }
    if (!any) spans.clear();
    return spans;
}

qreal TextLayout::XOf(const Row& row, qsizetype pos) const {
    if (const auto span = SpanAt(row, pos); span && !span->plain) return span->XOf(pos);
    qreal x = 0;
    qsizetype at = row.start;
    if (Stretched(row)) {
        LongLine& c = LongLineCache(row.line);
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

void TextLayout::TextChanged(qsizetype pos) {
    // A span before the change keeps its layout.
    std::erase_if(spans_, [pos](const Cached& c) { return c.span->end > pos; });
    if (longLine_.line >= 0) {
        const qsizetype start =
            buffer_.LineStart(std::min(longLine_.line, buffer_.LineCount() - 1));
        if (pos < start || buffer_.LineOfPosition(pos) != longLine_.line ||
            start != longLine_.rowStarts.front()) {
            longLine_ = LongLine{};
        } else {
            // What lies before the change keeps its layout; a row or two before it may change.
            auto& rs = longLine_.rowStarts;
            while (rs.size() > 1 && rs.back() >= pos - 1) rs.pop_back();
            if (rs.size() > 2) rs.resize(rs.size() - 2);
            longLine_.complete = false;
            auto& xs = longLine_.xAt;
            auto& xps = longLine_.xAtPos;
            const auto keep = static_cast<size_t>((pos - start) / kStep + 1);
            if (xs.size() > keep) {
                xs.resize(keep);
                xps.resize(keep);
            }
            // A checkpoint at the changed character or after it is stale too, and in UTF-8 one
            // whose cut looked at the bytes changed.
            const qsizetype reach = buffer_.Utf8() ? kCutReach + 4 : 0;
            while (xs.size() > 1 && xps.back() + reach >= pos) {
                xs.pop_back();
                xps.pop_back();
            }
        }
    }
}

}  // namespace textedit
