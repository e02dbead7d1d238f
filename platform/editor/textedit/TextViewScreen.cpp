// The editing widget on screen: which rows show, scrolling, where a position is drawn, and
// the drawing itself.
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/editor/textedit/RowPainter.h"
#include "platform/editor/textedit/TextView.h"

namespace textedit {

namespace {

constexpr qreal kMargin = 4;  // around the text, as Qt's plain-text widget has

}  // namespace

TextLayout& TextView::Layout() const {
    layout_.SetWidth(viewport()->width() - 2 * kMargin);
    return layout_;
}

// ---- scrolling ----

int TextView::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / layout_.LineHeight()));
}

void TextView::UpdateScrollBars() {
    const int rows = VisibleRows();
    const qsizetype lines = Buffer().LineCount();
    // Every line takes a row at least: more lines than a screen show the bar as the rows will,
    // so the viewport is as wide as when they are counted.
    rowsAwaited_ = layout_.Wrap() && !textDrawn_ && lines > rows;
    // The last top: a screen of rows before the end, lines without wrap.
    const qsizetype maximum =
        std::max<qsizetype>(0, (layout_.Wrap() && !rowsAwaited_ ? Rows().Total() : lines) - rows);
    vScale_.SetMaximum(maximum);
    QScrollBar* v = verticalScrollBar();
    {
        // The value within the new range before the range is set, so that the range never moves
        // the top: until the rows are counted the top stays at the start.
        const QSignalBlocker block(v);
        v->setValue(rowsAwaited_ ? 0 : std::min(v->value(), vScale_.BarMaximum()));
    }
    v->setPageStep(vScale_.Steps(rows));
    v->setSingleStep(1);
    v->setRange(0, vScale_.BarMaximum());
    // The bar stands where the top is, which stays within the new range: the start of a new
    // text, the top's row at a new width, a step of several rows.
    if (!rowsAwaited_) ScrollRows(0);
    QScrollBar* h = horizontalScrollBar();
    if (layout_.Wrap()) {
        hScale_.SetMaximum(0);
        h->setRange(0, 0);
    } else {
        const int width = viewport()->width();
        const qreal x = ScrollX();
        const bool wasWide = hScale_.Step() != 1;
        hScale_.SetMaximum(static_cast<qsizetype>(std::ceil(widest_ + 2 * kMargin)) - width);
        h->setPageStep(hScale_.Steps(width));
        h->setSingleStep(hScale_.Steps(20));
        h->setRange(0, hScale_.BarMaximum());
        if (wasWide || hScale_.Step() != 1) SetScrollX(x);
    }
}

void TextView::CountAwaitedRows() {
    textDrawn_ = true;
    if (!rowsAwaited_) return;
    // A bar that the lines bring out is shown first (Qt would show it at the next turn of the
    // event loop), so that the rows are counted once, at the width it leaves.
    if (!verticalScrollBar()->isVisible() && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
    }
    UpdateScrollBars();
}

int TextView::TopBarValue() const {
    return vScale_.BarValue(layout_.Wrap() ? TopRowNumber() : topLine_);
}

qreal TextView::ScrollX() const {
    return static_cast<qreal>(hScale_.ValueAt(horizontalScrollBar()->value()));
}

void TextView::SetScrollX(qreal x) {
    horizontalScrollBar()->setValue(
        hScale_.BarValue(static_cast<qsizetype>(std::max<qreal>(0, x))));
}

void TextView::ScrollRows(qsizetype n) {
    CountAwaitedRows();  // the top stays within the rows, not the lines
    if (n > 0) {
        while (n > 0) {
            const qsizetype rows =
                std::max<qsizetype>(1, Layout().RowCountUpTo(topLine_, topRow_ + n + 1));
            if (topRow_ + n < rows) {
                topRow_ += n;
                break;
            }
            if (topLine_ + 1 >= Buffer().LineCount()) {
                topRow_ = rows - 1;
                break;
            }
            n -= rows - topRow_;
            ++topLine_;
            topRow_ = 0;
        }
    } else {
        while (n < 0) {
            if (topRow_ + n >= 0) {
                topRow_ += n;
                break;
            }
            if (topLine_ == 0) {
                topRow_ = 0;
                break;
            }
            n += topRow_ + 1;
            --topLine_;
            topRow_ = std::max<qsizetype>(0, Layout().RowCountUpTo(topLine_, kEveryRow) - 1);
        }
    }
    QScrollBar* bar = verticalScrollBar();
    if (!layout_.Wrap()) {
        topLine_ = std::clamp<qsizetype>(topLine_, 0, vScale_.Maximum());
        topRow_ = 0;
    } else if (TopRowNumber() > vScale_.Maximum()) {
        // No further than the last row at the bottom of the screen.
        const qsizetype last = vScale_.Maximum();
        topLine_ = Rows().LineAt(last);
        topRow_ = last - Rows().RowsBefore(topLine_);
    }
    const QSignalBlocker block(bar);
    bar->setValue(TopBarValue());
    viewport()->update();
}

RowMap& TextView::Rows() const {
    Layout();
    return rowMap_;
}

qsizetype TextView::TopRowNumber() const {
    // A line whose rows are guessed may have more than counted: its extra rows count as its
    // last, so the number stays within the line.
    const qsizetype counted = std::max<qsizetype>(1, Rows().RowsOf(topLine_));
    return Rows().RowsBefore(topLine_) + std::min(topRow_, counted - 1);
}

void TextView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    CountAwaitedRows();
    // The bar moved: the top goes to the row its value stands for, unless it shows there already.
    const int bar = verticalScrollBar()->value();
    const qsizetype value = vScale_.ValueAt(bar);
    if (layout_.Wrap()) {
        if (bar != TopBarValue()) {
            topLine_ = Rows().LineAt(value);
            const qsizetype row = value - Rows().RowsBefore(topLine_);
            // Where the guess counted more rows than the line has, its last row.
            topRow_ = std::max<qsizetype>(0, Layout().RowCountUpTo(topLine_, row + 1) - 1);
        }
    } else if (bar != TopBarValue()) {
        topLine_ = value;
        topRow_ = 0;
    }
    viewport()->update();
}

void TextView::EnsureCaretVisible() {
    const qsizetype line = Buffer().LineOfPosition(Caret());
    qsizetype row = 0;
    const Row r = Layout().RowOf(line, Caret(), &row);
    const qsizetype visible = VisibleRows();
    if (line < topLine_ || (line == topLine_ && row < topRow_)) {
        topLine_ = line;
        topRow_ = row;
        ScrollRows(0);
    } else {
        // Rows from the top row to the caret's, counted no further than a screen.
        qsizetype count = 0;
        for (qsizetype l = topLine_; l <= line && count <= visible; ++l) {
            count += l == line ? row + 1 : Layout().RowCountUpTo(l, visible + 1);
            if (l == topLine_) count -= topRow_;
        }
        if (count > visible) {
            CountAwaitedRows();  // the range made whole first, and the top moved within it
            topLine_ = line;
            topRow_ = row;
            ScrollRows(-(visible - 1));
        }
    }
    if (!layout_.Wrap()) {
        const qreal x = Layout().XOf(r, Caret());
        widest_ = std::max(widest_, x);
        UpdateScrollBars();
        const qreal width = viewport()->width() - 2 * kMargin;
        if (x < ScrollX()) {
            SetScrollX(x - width / 4);
        } else if (x > ScrollX() + width) {
            SetScrollX(x - width * 3 / 4);
        }
    }
}

QRect TextView::CaretRect(qsizetype pos) const {
    const qsizetype line = Buffer().LineOfPosition(pos);
    qsizetype rowIndex = 0;
    const Row row = Layout().RowOf(line, pos, &rowIndex);
    // The row's y: rows from the top row to it.
    qsizetype y = 0;
    const qsizetype visible = VisibleRows() + 1;
    if (line < topLine_ || (line == topLine_ && rowIndex < topRow_)) return {};
    for (qsizetype l = topLine_; l < line && y <= visible; ++l) {
        y += Layout().RowCountUpTo(l, visible + 1) - (l == topLine_ ? topRow_ : 0);
    }
    y += rowIndex - (line == topLine_ ? topRow_ : 0);
    if (y > visible) return {};
    // Far out of view in a line wider than an int, it stays where an int reaches.
    constexpr qreal kFar = 1 << 30;
    const qreal x = std::clamp(kMargin + Layout().XOf(row, pos) - (layout_.Wrap() ? 0 : ScrollX()),
                               -kFar, kFar);
    return QRect(static_cast<int>(x),
                 static_cast<int>(kMargin + static_cast<qreal>(y) * layout_.LineHeight()), 1,
                 static_cast<int>(layout_.LineHeight()));
}

qsizetype TextView::PositionAt(QPoint point) const {
    qsizetype target = std::max<qsizetype>(
        0, static_cast<qsizetype>((point.y() - kMargin) / layout_.LineHeight()));
    if (point.y() < kMargin) target = 0;
    qsizetype line = topLine_;
    qsizetype first = topRow_;
    for (;;) {
        const std::vector<Row> rows = Layout().Rows(line, first, target + 1);
        const auto n = static_cast<qsizetype>(rows.size());
        if (target < n || line + 1 >= Buffer().LineCount()) {
            const Row& row = rows[static_cast<size_t>(std::min(target, n - 1))];
            const qreal x = point.x() - kMargin + (layout_.Wrap() ? 0 : ScrollX());
            return Layout().PositionAtX(row, x);
        }
        target -= n;
        ++line;
        first = 0;
    }
}

// ---- drawing ----

bool TextView::DrawRows(QPainter& p, RowStyle style, int firstRow, int lastRow) {
    const TextLayout& layout = Layout();
    const qreal lineHeight = layout.LineHeight();
    qsizetype line = topLine_;
    qsizetype first = topRow_;
    int y = 0;
    bool widened = false;
    while (y <= lastRow && line < Buffer().LineCount()) {
        const std::vector<Row> rows = layout.Rows(line, first, lastRow - y + 1);
        for (const Row& row : rows) {
            if (y >= firstRow) {
                style.top = kMargin + y * lineHeight;
                const RowDrawn drawn = DrawRow(p, layout, row, style);
                widened = TakeInWidth(row, drawn) || widened;
            }
            ++y;
            if (y > lastRow) break;
        }
        ++line;
        first = 0;
    }
    return widened;
}

bool TextView::TakeInWidth(const Row& row, const RowDrawn& drawn) {
    if (layout_.Wrap()) return false;
    // The scroll range takes in the whole of every line shown (a long line's width is measured
    // once: an edit inside it keeps the old width, since the range never shrinks and the
    // caret's own x widens it).
    const qreal width = drawn.end < row.end ? Layout().RowWidth(row) : drawn.x;
    if (width <= widest_) return false;
    widest_ = width;
    return true;
}

void TextView::DrawCaret(QPainter& p, const QColor& color) {
    const QRect caret = CaretRect(Caret());
    if (caret.isNull()) return;
    const TextLayout& layout = Layout();
    if (!preedit_.isEmpty()) {
        // The composition in progress, underlined over the text at the caret.
        const QRectF box(caret.left(), caret.top(), p.fontMetrics().horizontalAdvance(preedit_),
                         layout.LineHeight());
        p.fillRect(box, palette().color(QPalette::Base));
        p.setPen(color);
        p.drawText(QPointF(box.left(), box.top() + layout.Ascent()), preedit_);
        p.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
    } else if (hasFocus() && caretShown_) {
        p.fillRect(caret, color);
    }
}

void TextView::paintEvent(QPaintEvent* e) {
    CountAwaitedRows();  // the width drawn is the one the user sees
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(e->rect(), pal.color(QPalette::Base));
    const TextLayout& layout = Layout();
    p.setFont(layout.DrawingFont());
    RowStyle style;
    style.left = kMargin;
    style.scrollX = layout.Wrap() ? 0 : ScrollX();
    style.width = viewport()->width();
    style.selStart = SelectionStart();
    style.selEnd = SelectionEnd();
    style.text = pal.color(QPalette::Text);
    style.highlight = pal.color(QPalette::Highlight);
    style.highlightedText = pal.color(QPalette::HighlightedText);
    const qreal lineHeight = layout.LineHeight();
    const int firstRow = std::max(0, static_cast<int>((e->rect().top() - kMargin) / lineHeight));
    const int lastRow = static_cast<int>((e->rect().bottom() - kMargin) / lineHeight);
    const bool widened = DrawRows(p, style, firstRow, lastRow);
    DrawCaret(p, style.text);
    if (widened) UpdateScrollBars();
}

}  // namespace textedit
