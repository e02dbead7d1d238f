/*
 * Measures a font into per-byte tables and splits the buffer's lines into rows by adding up
 * advances until a character passes the wrap width. A row starts where the one before it ended, so
 * finding a row means walking from the start of its line. Long lines keep what was walked in
 * longLine_, which holds one line at a time and is extended by const methods on demand; shorter
 * lines are walked again on each request. The caches do not notice a changed buffer, so an edit
 * has to be reported to TextChanged.
 */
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

bool TextLayout::ContinuesCluster(char32_t before, char32_t code) {
    const auto category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
        return true;
    const auto regional = [](char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
    return code == 0x200D || before == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F) ||
           (code >= 0xE0100 && code <= 0xE01EF) || (regional(before) && regional(code));
}

void TextLayout::SetFont(const QFont& font, const QPaintDevice* device, qreal tabWidth) {
    if (measured_ && *measured_ == font && device == device_ && tabWidth == tabWidth_) return;
    measured_ = font;
    font_ = font;
    // Without kerning and shaping a byte's advance does not depend on its neighbours, so the sum
    // of table entries is the x where the text is drawn.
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
    // Zero advances are passed over, so minAdvance_ stays above 0 and RowEnd can divide by it.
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

// Measured once per code point and font, then kept. With 0 as the character before, only the kind
// of `code` itself counts: a mark gets 0, while the second half of a flag gets its full advance.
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
    // The byte table serves 0x80 and above only in the code page. In UTF-8 the code 0xE9 is a code
    // point, and entry 0xE9 holds whatever the code page has there, so it goes to WideAdvance.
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
    // To the next stop, which is a full tab further when x stands on one: with stops 80 apart, x
    // 100 gives 60 and x 80 gives 80. tabWidth_ has to be above 0.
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
    // The long line's cache is matched by line and width only, so rows broken by the other rule
    // have to be dropped here.
    Reset();
}

// No Reset is needed: LongLineCache compares the width itself, and spans do not depend on it.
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

// Returns lineEnd when everything left fits. Otherwise the result lies past `start`, even when the
// first character alone is too wide, and the loops in Rows, RowOf and LongLineRows rely on that to
// finish.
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
        // Tested before the width, so a space or tab does not end a row. At 10 a character and a
        // width of 50, "ab cdef" passes the edge at the e; the last break is after the space, so
        // the row is "ab " and the next starts at the c.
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
        // A code point above 0xFFFF is two units of text; both get the same position, so indexes
        // in `text` and `posOf` stay in step.
        posOf.insert(posOf.end(), unit.size(), c.pos);
        return true;
    });
    posOf.push_back(to);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    const auto overUnit = std::lower_bound(posOf.begin(), posOf.end(), over) - posOf.begin();
    finder.setPosition(static_cast<qsizetype>(overUnit));
    // A boundary right at `over` is taken as it is; otherwise the nearest one before it. In
    // "well-known" with `over` at the o, the row ends after the hyphen, at 5.
    if (!finder.isAtBoundary()) finder.toPreviousBoundary();
    // None within the row: it breaks anywhere, before the character that does not fit.
    if (finder.position() <= 0) return over > start ? over : start + buffer_.CharLength(start);
    return posOf[static_cast<size_t>(finder.position())];
}

// One line is kept: asking for another, or for another width, discards it, and references returned
// earlier then show the new line. The first row start and checkpoint 0 are filled in at once, so
// back() on these vectors is valid.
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
    // A row's end is the next row's start, so one start more than the rows asked for is needed:
    // for rows 2 to 4, the starts 0 to 5.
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
        // The last start at or before pos: with starts 0, 90 and 180, pos 90 finds 180 and steps
        // back to 90, row 1.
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
        // The first test gives a row break to the row it starts; the second gives the line's end
        // to the last row.
        if (pos < next || next >= end) {
            if (index) *index = r;
            return {line, at, next};
        }
        at = next;
    }
}

// Expects the buffer to hold the new text already, since it compares the buffer's line start with
// the cached one. Spans that end at or before pos are kept.
void TextLayout::TextChanged(qsizetype pos) {
    // A span before the change keeps its layout.
    std::erase_if(spans_, [pos](const Cached& c) { return c.span->end > pos; });
    if (longLine_.line >= 0) {
        const qsizetype start =
            buffer_.LineStart(std::min(longLine_.line, buffer_.LineCount() - 1));
        // An edit on another line, or one that moved this line, drops the whole cache.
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
