/*
 * Paints one row of text between the view's left and right edges, with its selection. DrawRow asks
 * the layout for the spans in view: a row without any goes to DrawPlain whole, otherwise DrawSpan
 * takes each span as plain bytes or as pieces. Each x is measured from the row's start and becomes
 * a painter position as s.left + x - s.scrollX. The RowDrawn handed back says how far drawing
 * came, which decides whether the next span is drawn and where a selected line break shows.
 */
#include "platform/editor/textedit/RowPainter.h"

#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <algorithm>

#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

constexpr qsizetype kChunk = 4096;

// A byte the font cannot be trusted to show: its hex code, small, in a thin box.
void DrawStandIn(QPainter& p, const TextLayout& layout, const QRectF& box, const QString& label,
                 const QColor& color) {
    // Put back at the end, since the runs drawn after this one use the painter's font. The pen is
    // not put back: each text drawer sets its own.
    const QFont font = p.font();
    p.setPen(color);
    // A line height of 24 insets the frame by 3 at top and bottom; below 8 the inset stays 1.
    const qreal inset = std::max<qreal>(1, layout.LineHeight() / 8);
    const QRectF frame = box.adjusted(1, inset, -1, -inset);
    p.drawRect(frame);
    p.setFont(layout.StandInFont());
    p.drawText(frame, Qt::AlignCenter, label);
    p.setFont(font);
}

// A character drawn on its own, outside a run of text: a tab (only its selection shows) or a
// stand-in.
void DrawAlone(QPainter& p, const TextLayout& layout, const TextLayout::Char& c, const QRectF& box,
               bool selected, const RowStyle& s) {
    if (selected) p.fillRect(box, s.highlight);
    if (c.standIn) {
        DrawStandIn(p, layout, box, layout.CharText(c), selected ? s.highlightedText : s.text);
    }
}

// A selected line break shows as a selected space after the last row of its line, `x` being
// where the row's text ends.
void DrawSelectedBreak(QPainter& p, const TextLayout& layout, const TextLayout::Row& row,
                       const RowStyle& s, qreal x) {
    const TextBuffer& buffer = layout.Buffer();
    // A row that ends where its line merely wraps has no break to show, nor has the last line of
    // the text.
    const bool lastOfLine = row.end == buffer.LineEnd(row.line);
    if (lastOfLine && row.end >= s.selStart && row.end < s.selEnd &&
        row.line + 1 < buffer.LineCount()) {
        p.fillRect(
            QRectF(s.left + x - s.scrollX, s.top, layout.Advance(' ', x), layout.LineHeight()),
            s.highlight);
    }
}

// The row's characters from `at` (at x) up to `to` or the view's right edge, a byte's glyph at
// a time.
RowDrawn DrawPlain(QPainter& p, const TextLayout& layout, const RowStyle& s, qsizetype at, qreal x,
                   qsizetype to) {
    const qreal lineHeight = layout.LineHeight();
    const qreal top = s.top;
    QString run;
    qreal runX = x;
    bool runSelected = at >= s.selStart && at < s.selEnd;
    // Paints the characters gathered since runX, which share one selection state. It reads runX, x
    // and runSelected, so it must run before any of them moves on.
    auto flush = [&] {
        if (run.isEmpty()) return;
        const QRectF box(s.left + runX - s.scrollX, top, x - runX, lineHeight);
        if (runSelected) p.fillRect(box, s.highlight);
        p.setPen(runSelected ? s.highlightedText : s.text);
        p.drawText(QPointF(box.left(), top + layout.Ascent()), run);
        run.clear();
    };
    layout.ForEachChar(at, to, kChunk, [&](const TextLayout::Char& c) {
        // Tested at a character's left edge, so one that straddles the view's right edge is still
        // drawn whole.
        if (x - s.scrollX >= s.width) return false;
        const bool selected = c.pos >= s.selStart && c.pos < s.selEnd;
        const bool alone = c.standIn || c.code == '\t';
        // With [3, 5) selected in "abcdefg" starting at 0, this flushes at 3 and 5, giving the
        // runs "abc", "de" and "fg".
        if (selected != runSelected || alone) {
            flush();
            runX = x;
            runSelected = selected;
        }
        const qreal w = layout.CharAdvance(c, x);
        if (alone) {
            DrawAlone(p, layout, c, QRectF(s.left + x - s.scrollX, top, w, lineHeight), selected,
                      s);
            runX = x + w;
        } else {
            run += layout.CharText(c);
        }
        x += w;
        at = c.pos + c.length;
        return true;
    });
    flush();
    return {at, x};
}

// A run of text laid out by Qt, its selected part in the highlight; its baseline on the row's.
void DrawText(QPainter& p, const TextLayout& layout, const TextLayout::Piece& piece,
              const RowStyle& s) {
    const QTextLine line = piece.text->lineAt(0);
    QList<QTextLayout::FormatRange> selection;
    // The selection cut to this piece: [15, 40) over a piece [10, 20) leaves [15, 20), and one
    // that misses the piece leaves from >= to. UnitOf then turns byte positions into the
    // QTextLayout's own, which count UTF-16 units.
    const qsizetype from = std::max(piece.start, s.selStart);
    const qsizetype to = std::min(piece.end, s.selEnd);
    if (from < to) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(piece.UnitOf(from));
        range.length = static_cast<int>(piece.UnitOf(to)) - range.start;
        range.format.setBackground(s.highlight);
        range.format.setForeground(s.highlightedText);
        selection.append(range);
    }
    p.setPen(s.text);
    // Qt places a layout by its top, so the difference in ascents goes into y: with a row ascent
    // of 12 and a line ascent of 15, it starts 3 above the row's top.
    piece.text->draw(&p,
                     QPointF(s.left + piece.x - s.scrollX, s.top + layout.Ascent() - line.ascent()),
                     selection);
}

// The pieces of a span that reach into view, or for a span of ASCII its bytes.
RowDrawn DrawSpan(QPainter& p, const TextLayout& layout, const TextLayout::Row& row,
                  const TextLayout::Span& span, const RowStyle& s) {
    if (span.plain) {
        qsizetype at = span.start;
        qreal x = span.x;
        if (s.scrollX > x) {
            // The position found can lie outside this span, as when stepping back crosses its
            // start; the clamp keeps a neighbour's bytes from being drawn here. x is then measured
            // again for the position settled on.
            at = std::clamp(layout.Buffer().CharStartBefore(layout.PositionAtX(row, s.scrollX)),
                            span.start, span.end);
            x = layout.XOf(row, at);
        }
        return DrawPlain(p, layout, s, at, x, span.end);
    }
    for (const TextLayout::Piece& piece : span.pieces) {
        // An end short of span.end tells DrawRow that the view's right edge was reached.
        if (piece.x - s.scrollX >= s.width) return {piece.start, piece.x};
        if (piece.x + piece.width < s.scrollX) continue;
        const bool selected = piece.start >= s.selStart && piece.start < s.selEnd;
        const QRectF box(s.left + piece.x - s.scrollX, s.top, piece.width, layout.LineHeight());
        switch (piece.kind) {
            case TextLayout::Piece::Kind::Text:
                DrawText(p, layout, piece, s);
                break;
            case TextLayout::Piece::Kind::Tab:
                DrawAlone(p, layout, {piece.start, 1, '\t', false}, box, selected, s);
                break;
            case TextLayout::Piece::Kind::StandIn:
                DrawAlone(p, layout,
                          {piece.start, 1,
                           static_cast<unsigned char>(layout.Buffer().At(piece.start)), true},
                          box, selected, s);
                break;
        }
    }
    return {span.end,
            span.pieces.empty() ? span.x : span.pieces.back().x + span.pieces.back().width};
}

}  // namespace

RowDrawn DrawRow(QPainter& p, const TextLayout& layout, const TextLayout::Row& row,
                 const RowStyle& s) {
    const std::vector<std::shared_ptr<const TextLayout::Span>> spans =
        layout.SpansInView(row, s.scrollX, s.scrollX + s.width);
    RowDrawn drawn{row.start, 0};
    if (spans.empty()) {
        qsizetype at = row.start;
        qreal x = 0;
        if (s.scrollX > 0) {
            at = std::max(row.start,
                          layout.Buffer().CharStartBefore(layout.PositionAtX(row, s.scrollX)));
            x = layout.XOf(row, at);
        }
        drawn = DrawPlain(p, layout, s, at, x, row.end);
    } else {
        for (const auto& span : spans) {
            drawn = DrawSpan(p, layout, row, *span, s);
            // The span stopped at the right edge, so the spans after it are out of view.
            if (drawn.end < span->end) break;
        }
    }
    DrawSelectedBreak(p, layout, row, s, drawn.x);
    return drawn;
}

}  // namespace textedit
