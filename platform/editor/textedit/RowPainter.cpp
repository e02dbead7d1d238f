#include "platform/editor/textedit/RowPainter.h"

#include <QPainter>
#include <QString>
#include <algorithm>

#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

constexpr qsizetype kChunk = 4096;

// Draws `bytes`, which begin at position `at` and at `x` of the row, from its first byte to the
// view's right edge: in runs of one selection state, a tab ending a run. Moves `x` past what it
// drew and returns how many bytes that was.
qsizetype DrawChunk(QPainter& p, const TextLayout& layout, const RowStyle& s,
                    const QByteArray& bytes, qsizetype at, qreal& x) {
    const qreal lineHeight = layout.LineHeight();
    const qreal top = s.top;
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
    qsizetype i = 0;
    for (; i < bytes.size() && x - s.scrollX < s.width; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool selected = at + i >= s.selStart && at + i < s.selEnd;
        if (selected != runSelected || c == '\t') {
            flush();
            runX = x;
            runSelected = selected;
        }
        const qreal w = layout.Advance(c, x);
        if (c == '\t') {
            if (selected)
                p.fillRect(QRectF(s.left + x - s.scrollX, top, w, lineHeight), s.highlight);
            x += w;
            runX = x;
            continue;
        }
        run += layout.Glyph(c);
        x += w;
    }
    flush();
    return i;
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
    qsizetype at = row.start;
    qreal x = 0;
    if (s.scrollX > 0) {
        at = std::max(row.start, layout.PositionAtX(row, s.scrollX) - 1);
        x = layout.XOf(row, at);
    }
    while (at < row.end && x - s.scrollX < s.width) {
        const QByteArray bytes = layout.Buffer().Read(at, std::min(kChunk, row.end - at));
        at += DrawChunk(p, layout, s, bytes, at, x);
    }
    DrawSelectedBreak(p, layout, row, s, x);
    return {at, x};
}

}  // namespace textedit
