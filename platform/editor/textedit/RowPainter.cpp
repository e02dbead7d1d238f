#include "platform/editor/textedit/RowPainter.h"

#include <QPainter>
#include <QString>
#include <algorithm>

#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

constexpr qsizetype kChunk = 4096;

// A byte the font cannot be trusted to show: its hex code, small, in a thin box.
void DrawStandIn(QPainter& p, const TextLayout& layout, const QRectF& box, const QString& label,
                 const QColor& color) {
    const QFont font = p.font();
    p.setPen(color);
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
    const bool lastOfLine = row.end == buffer.LineEnd(row.line);
    if (lastOfLine && row.end >= s.selStart && row.end < s.selEnd &&
        row.line + 1 < buffer.LineCount()) {
        p.fillRect(
            QRectF(s.left + x - s.scrollX, s.top, layout.Advance(' ', x), layout.LineHeight()),
            s.highlight);
    }
}

}  // namespace

RowDrawn DrawRow(QPainter& p, const TextLayout& layout, const TextLayout::Row& row,
                 const RowStyle& s) {
    const TextBuffer& buffer = layout.Buffer();
    const qreal lineHeight = layout.LineHeight();
    const qreal top = s.top;
    qsizetype at = row.start;
    qreal x = 0;
    if (s.scrollX > 0) {
        at = std::max(row.start, buffer.CharStartBefore(layout.PositionAtX(row, s.scrollX)));
        x = layout.XOf(row, at);
    }
    QString run;
    qreal runX = x;
    bool runSelected = at >= s.selStart && at < s.selEnd;
    auto flush = [&] {
        if (run.isEmpty()) return;
        const QRectF box(s.left + runX - s.scrollX, top, x - runX, lineHeight);
        if (runSelected) p.fillRect(box, s.highlight);
        p.setPen(runSelected ? s.highlightedText : s.text);
        p.drawText(QPointF(box.left(), top + layout.Ascent()), run);
        run.clear();
    };
    layout.ForEachChar(at, row.end, kChunk, [&](const TextLayout::Char& c) {
        if (x - s.scrollX >= s.width) return false;
        const bool selected = c.pos >= s.selStart && c.pos < s.selEnd;
        const bool alone = c.standIn || c.code == '\t';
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
    DrawSelectedBreak(p, layout, row, s, x);
    return {at, x};
}

}  // namespace textedit
