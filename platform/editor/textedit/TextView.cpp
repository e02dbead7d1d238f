#include "platform/editor/textedit/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "platform/CodePage.h"
#include "platform/editor/textedit/ByteSearch.h"
#include "platform/editor/textedit/TextViewAccessible.h"

namespace textedit {

namespace {

constexpr qreal kMargin = 4;           // around the text, as Qt's plain-text widget has
constexpr qsizetype kLongLine = 4096;  // longer lines keep their layout in a cache
constexpr qsizetype kStep = 1024;      // bytes between the x checkpoints of a long line
constexpr qsizetype kChunk = 4096;

bool IsWordByte(char c) { return ByteClasses::Get().word[static_cast<unsigned char>(c)]; }

// Code-page bytes, breaks as CR LF, of text from outside.
QByteArray FromOutside(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QByteArray bytes = CodePage::Encode(CodePage::Admit(text));
    bytes.replace("\n", "\r\n");
    return bytes;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    TextViewAccessible::Register();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);  // drops come through the viewport, in its coordinates
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);
    MeasureFont();
    UpdateScrollBars();
}

TextView::~TextView() = default;

void TextView::MeasureFont() {
    QFont f = font();
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetricsF fm(f);
    for (int b = 0; b < 256; ++b) {
        glyph_[b] = CodePage::ToChar(static_cast<unsigned char>(b));
        advance_[b] = fm.horizontalAdvance(glyph_[b]);
    }
    maxAdvance_ = std::max<qreal>(1, fm.maxWidth());
    minAdvance_ = maxAdvance_;
    for (int b = 0x20; b < 256; ++b) {
        if (advance_[b] > 0) minAdvance_ = std::min(minAdvance_, advance_[b]);
    }
    lineHeight_ = std::max<qreal>(1, std::round(fm.height()));
    ascent_ = fm.ascent();
    tabWidth_ = 80;
    longLine_ = LongLine{};
    widest_ = 0;
}

qreal TextView::Advance(unsigned char byte, qreal x) const {
    if (byte == '\t') return (std::floor(x / tabWidth_) + 1) * tabWidth_ - x;
    return advance_[byte];
}

qreal TextView::WrapWidth() const {
    return std::max<qreal>(maxAdvance_, viewport()->width() - 2 * kMargin);
}

void TextView::SetText(const QByteArray& text) {
    buffer_.SetText(text);
    history_.Clear();
    anchor_ = caret_ = 0;
    topLine_ = topRow_ = 0;
    stickyX_ = -1;
    longLine_ = LongLine{};
    widest_ = 0;
    horizontalScrollBar()->setValue(0);
    TextChanged(0, false);
}

// ---- layout ----

qsizetype TextView::RowEnd(qsizetype start, qsizetype lineEnd) const {
    if (!wrap_) return lineEnd;
    const qreal width = WrapWidth();
    // Read about a row's worth at a time: a long line holds many rows.
    const qsizetype rowBytes =
        std::clamp<qsizetype>(static_cast<qsizetype>(width / minAdvance_) + 2, 16, kChunk);
    qreal x = 0;
    qsizetype lastBreak = -1;  // just after the last space
    for (qsizetype at = start; at < lineEnd;) {
        const QByteArray chunk = buffer_.Read(at, std::min(rowBytes, lineEnd - at));
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const auto c = static_cast<unsigned char>(chunk[i]);
            const qsizetype pos = at + i;
            x += Advance(c, x);
            if (c == ' ' || c == '\t') {
                lastBreak = pos + 1;  // spaces may hang past the edge
            } else if (x > width) {
                if (lastBreak > start) return lastBreak;
                return std::max(pos, start + 1);
            }
        }
        at += chunk.size();
    }
    return lineEnd;
}

TextView::LongLine& TextView::LongLineCache(qsizetype line) const {
    const qsizetype width = wrap_ ? static_cast<qsizetype>(WrapWidth()) : -1;
    if (longLine_.line != line || longLine_.width != width) {
        longLine_ = LongLine{};
        longLine_.line = line;
        longLine_.width = width;
        longLine_.rowStarts.push_back(buffer_.LineStart(line));
        longLine_.xAt.push_back(0);
    }
    return longLine_;
}

std::vector<TextView::Row> TextView::Rows(qsizetype line, qsizetype first, qsizetype count) const {
    std::vector<Row> rows;
    const qsizetype start = buffer_.LineStart(line);
    const qsizetype end = buffer_.LineEnd(line);
    if (!wrap_) {
        if (first == 0 && count > 0) rows.push_back({line, start, end});
        return rows;
    }
    if (end - start > kLongLine) {
        LongLine& c = LongLineCache(line);
        while (!c.complete && static_cast<qsizetype>(c.rowStarts.size()) <= first + count) {
            const qsizetype next = RowEnd(c.rowStarts.back(), end);
            if (next >= end) {
                c.complete = true;
            } else {
                c.rowStarts.push_back(next);
            }
        }
        const auto n = static_cast<qsizetype>(c.rowStarts.size());
        for (qsizetype r = first; r < std::min(n, first + count); ++r) {
            const qsizetype rowEnd = r + 1 < n ? c.rowStarts[static_cast<size_t>(r + 1)] : end;
            if (r + 1 >= n && !c.complete) break;
            rows.push_back({line, c.rowStarts[static_cast<size_t>(r)], rowEnd});
        }
        return rows;
    }
    qsizetype at = start;
    for (qsizetype r = 0; r < first + count; ++r) {
        const qsizetype next = RowEnd(at, end);
        if (r >= first) rows.push_back({line, at, next});
        if (next >= end) break;
        at = next;
    }
    return rows;
}

qsizetype TextView::RowCountUpTo(qsizetype line, qsizetype limit) const {
    return static_cast<qsizetype>(Rows(line, 0, limit).size());
}

TextView::Row TextView::RowOf(qsizetype line, qsizetype pos, qsizetype* index) const {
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

qreal TextView::XOf(const Row& row, qsizetype pos) const {
    qreal x = 0;
    qsizetype at = row.start;
    if (!wrap_ && row.end - row.start > kLongLine) {
        LongLine& c = LongLineCache(row.line);
        const qsizetype k = (pos - row.start) / kStep;
        while (static_cast<qsizetype>(c.xAt.size()) <= k) {
            const qsizetype from = row.start + (static_cast<qsizetype>(c.xAt.size()) - 1) * kStep;
            qreal cx = c.xAt.back();
            const QByteArray chunk = buffer_.Read(from, kStep);
            for (char b : chunk) cx += Advance(static_cast<unsigned char>(b), cx);
            c.xAt.push_back(cx);
        }
        x = c.xAt[static_cast<size_t>(k)];
        at = row.start + k * kStep;
    }
    const QByteArray bytes = buffer_.Read(at, pos - at);
    for (char b : bytes) x += Advance(static_cast<unsigned char>(b), x);
    return x;
}

qsizetype TextView::PositionAtX(const Row& row, qreal x) const {
    qsizetype at = row.start;
    qreal cx = 0;
    if (!wrap_ && row.end - row.start > kLongLine) {
        // Checkpoints as far as x, then a binary search among them.
        LongLine& c = LongLineCache(row.line);
        // Each round adds the next checkpoint; the last lies within kStep of the line's end.
        while (c.xAt.back() < x &&
               row.start + static_cast<qsizetype>(c.xAt.size()) * kStep <= row.end) {
            XOf(row, row.start + static_cast<qsizetype>(c.xAt.size()) * kStep);
        }
        auto it = std::upper_bound(c.xAt.begin(), c.xAt.end(), x);
        if (it != c.xAt.begin()) --it;
        const auto k = static_cast<qsizetype>(it - c.xAt.begin());
        at = std::min(row.end, row.start + k * kStep);
        cx = *it;
    }
    while (at < row.end) {
        const QByteArray chunk = buffer_.Read(at, std::min(kChunk, row.end - at));
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const qreal w = Advance(static_cast<unsigned char>(chunk[i]), cx);
            if (x < cx + w / 2) return at + i;
            cx += w;
        }
        at += chunk.size();
    }
    // The end of a wrapped row that is not the last stands before its break: the next row.
    if (wrap_ && row.end < buffer_.LineEnd(row.line)) return std::max(row.start, row.end - 1);
    return row.end;
}

int TextView::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / lineHeight_));
}

void TextView::UpdateScrollBars() {
    const int rows = VisibleRows();
    const auto lines = static_cast<int>(std::min<qsizetype>(buffer_.LineCount(), INT_MAX));
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(rows);
    v->setSingleStep(1);
    int maximum = std::max(0, lines - rows);
    if (wrap_) {
        // Lines count, not rows; but a text that fits the screen needs no bar at all.
        maximum = lines - 1;
        if (lines <= rows) {
            qsizetype total = 0;
            for (qsizetype l = 0; l < lines && total <= rows; ++l)
                total += RowCountUpTo(l, rows + 1);
            if (total <= rows) maximum = 0;
        }
    }
    v->setRange(0, maximum);
    QScrollBar* h = horizontalScrollBar();
    if (wrap_) {
        h->setRange(0, 0);
    } else {
        const int width = viewport()->width();
        h->setPageStep(width);
        h->setSingleStep(20);
        h->setRange(0, std::max(0, static_cast<int>(std::ceil(widest_ + 2 * kMargin)) - width));
    }
}

void TextView::ScrollRows(qsizetype n) {
    if (n > 0) {
        while (n > 0) {
            const qsizetype rows = std::max<qsizetype>(1, RowCountUpTo(topLine_, topRow_ + n + 1));
            if (topRow_ + n < rows) {
                topRow_ += n;
                break;
            }
            if (topLine_ + 1 >= buffer_.LineCount()) {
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
            topRow_ = std::max<qsizetype>(0, RowCountUpTo(topLine_, INT_MAX) - 1);
        }
    }
    if (!wrap_) {
        topLine_ = std::clamp<qsizetype>(topLine_, 0, verticalScrollBar()->maximum());
        topRow_ = 0;
    }
    const QSignalBlocker block(verticalScrollBar());
    verticalScrollBar()->setValue(static_cast<int>(topLine_));
    viewport()->update();
}

void TextView::scrollContentsBy(int, int) {
    const qsizetype value = verticalScrollBar()->value();
    if (value != topLine_) {
        topLine_ = value;
        topRow_ = 0;
    }
    viewport()->update();
}

void TextView::EnsureCaretVisible() {
    const qsizetype line = buffer_.LineOfPosition(caret_);
    qsizetype row = 0;
    const Row r = RowOf(line, caret_, &row);
    const qsizetype visible = VisibleRows();
    if (line < topLine_ || (line == topLine_ && row < topRow_)) {
        topLine_ = line;
        topRow_ = row;
        ScrollRows(0);
    } else {
        // Rows from the top row to the caret's, counted no further than a screen.
        qsizetype count = 0;
        for (qsizetype l = topLine_; l <= line && count <= visible; ++l) {
            count += l == line ? row + 1 : RowCountUpTo(l, visible + 1);
            if (l == topLine_) count -= topRow_;
        }
        if (count > visible) {
            topLine_ = line;
            topRow_ = row;
            ScrollRows(-(visible - 1));
        }
    }
    if (!wrap_) {
        const qreal x = XOf(r, caret_);
        widest_ = std::max(widest_, x);
        UpdateScrollBars();
        QScrollBar* h = horizontalScrollBar();
        const qreal width = viewport()->width() - 2 * kMargin;
        if (x < h->value()) {
            h->setValue(static_cast<int>(std::max<qreal>(0, x - width / 4)));
        } else if (x > h->value() + width) {
            h->setValue(static_cast<int>(x - width * 3 / 4));
        }
    }
}

QRect TextView::CaretRect(qsizetype pos) const {
    const qsizetype line = buffer_.LineOfPosition(pos);
    qsizetype rowIndex = 0;
    const Row row = RowOf(line, pos, &rowIndex);
    // The row's y: rows from the top row to it.
    qsizetype y = 0;
    const qsizetype visible = VisibleRows() + 1;
    if (line < topLine_ || (line == topLine_ && rowIndex < topRow_)) return {};
    for (qsizetype l = topLine_; l < line && y <= visible; ++l) {
        y += RowCountUpTo(l, visible + 1) - (l == topLine_ ? topRow_ : 0);
    }
    y += rowIndex - (line == topLine_ ? topRow_ : 0);
    if (y > visible) return {};
    const qreal x = kMargin + XOf(row, pos) - (wrap_ ? 0 : horizontalScrollBar()->value());
    return QRect(static_cast<int>(x), static_cast<int>(kMargin + y * lineHeight_), 1,
                 static_cast<int>(lineHeight_));
}

qsizetype TextView::PositionAt(QPoint point) const {
    qsizetype target =
        std::max<qsizetype>(0, static_cast<qsizetype>((point.y() - kMargin) / lineHeight_));
    if (point.y() < kMargin) target = 0;
    qsizetype line = topLine_;
    qsizetype first = topRow_;
    for (;;) {
        const std::vector<Row> rows = Rows(line, first, target + 1);
        const auto n = static_cast<qsizetype>(rows.size());
        if (target < n || line + 1 >= buffer_.LineCount()) {
            const Row& row = rows[static_cast<size_t>(std::min(target, n - 1))];
            const qreal x = point.x() - kMargin + (wrap_ ? 0 : horizontalScrollBar()->value());
            return PositionAtX(row, x);
        }
        target -= n;
        ++line;
        first = 0;
    }
}

// ---- drawing ----

void TextView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(e->rect(), pal.color(QPalette::Base));
    QFont f = font();
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    p.setFont(f);
    const qreal scrollX = wrap_ ? 0 : horizontalScrollBar()->value();
    const qreal viewWidth = viewport()->width();
    const qsizetype selStart = SelectionStart();
    const qsizetype selEnd = SelectionEnd();
    const QColor text = pal.color(QPalette::Text);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor highlightedText = pal.color(QPalette::HighlightedText);
    const int firstRow = std::max(0, static_cast<int>((e->rect().top() - kMargin) / lineHeight_));
    const int lastRow = static_cast<int>((e->rect().bottom() - kMargin) / lineHeight_);

    qsizetype line = topLine_;
    qsizetype first = topRow_;
    int y = 0;
    bool widened = false;
    while (y <= lastRow && line < buffer_.LineCount()) {
        const std::vector<Row> rows = Rows(line, first, lastRow - y + 1);
        for (const Row& row : rows) {
            if (y >= firstRow) {
                const qreal top = kMargin + y * lineHeight_;
                // From the first byte whose glyph reaches into view, to the right edge.
                qsizetype at = row.start;
                qreal x = 0;
                if (scrollX > 0) {
                    at = std::max(row.start, PositionAtX(row, scrollX) - 1);
                    x = XOf(row, at);
                }
                const bool lastOfLine = row.end == buffer_.LineEnd(line);
                while (at < row.end && x - scrollX < viewWidth) {
                    const QByteArray bytes = buffer_.Read(at, std::min(kChunk, row.end - at));
                    QString run;
                    qreal runX = x;
                    bool runSelected = at >= selStart && at < selEnd;
                    auto flush = [&] {
                        if (run.isEmpty()) return;
                        const QRectF box(kMargin + runX - scrollX, top, x - runX, lineHeight_);
                        if (runSelected) p.fillRect(box, highlight);
                        p.setPen(runSelected ? highlightedText : text);
                        p.drawText(QPointF(box.left(), top + ascent_), run);
                        run.clear();
                    };
                    qsizetype i = 0;
                    for (; i < bytes.size() && x - scrollX < viewWidth; ++i) {
                        const auto c = static_cast<unsigned char>(bytes[i]);
                        const bool selected = at + i >= selStart && at + i < selEnd;
                        if (selected != runSelected || c == '\t') {
                            flush();
                            runX = x;
                            runSelected = selected;
                        }
                        const qreal w = Advance(c, x);
                        if (c == '\t') {
                            if (selected) {
                                p.fillRect(QRectF(kMargin + x - scrollX, top, w, lineHeight_),
                                           highlight);
                            }
                            x += w;
                            runX = x;
                            continue;
                        }
                        run += glyph_[c];
                        x += w;
                    }
                    flush();
                    at += i;
                }
                // A selected line break shows as a small selected space after the line.
                if (lastOfLine && row.end >= selStart && row.end < selEnd &&
                    line + 1 < buffer_.LineCount()) {
                    p.fillRect(QRectF(kMargin + x - scrollX, top, advance_[' '], lineHeight_),
                               highlight);
                }
                if (!wrap_) {
                    // The scroll range takes in the whole of every line shown (a long line's
                    // width comes from its checkpoints, measured once).
                    qreal width = x;
                    if (at < row.end) {
                        LongLine& c = LongLineCache(row.line);
                        // Measured once; an edit inside the line keeps the old width, since
                        // the range never shrinks and the caret's own x widens it.
                        if (row.end - row.start <= kLongLine) {
                            width = XOf(row, row.end);
                        } else {
                            if (c.fullWidth < 0) c.fullWidth = XOf(row, row.end);
                            width = c.fullWidth;
                        }
                    }
                    if (width > widest_) {
                        widest_ = width;
                        widened = true;
                    }
                }
            }
            ++y;
            if (y > lastRow) break;
        }
        ++line;
        first = 0;
    }
    const QRect caret = CaretRect(caret_);
    if (!preedit_.isEmpty() && !caret.isNull()) {
        // The composition in progress, underlined over the text at the caret.
        const QRectF box(caret.left(), caret.top(), p.fontMetrics().horizontalAdvance(preedit_),
                         lineHeight_);
        p.fillRect(box, pal.color(QPalette::Base));
        p.setPen(text);
        p.drawText(QPointF(box.left(), box.top() + ascent_), preedit_);
        p.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
    } else if (hasFocus() && caretShown_ && !caret.isNull()) {
        p.fillRect(caret, text);
    }
    if (widened) UpdateScrollBars();
}

// ---- caret ----

void TextView::Edited(qsizetype pos, const QByteArray& removed, const QByteArray& inserted) {
    if (OnEdit) OnEdit(pos, removed.size(), inserted);
    Announce(pos, removed, inserted);
}

void TextView::Announce(qsizetype pos, const QByteArray& removed, const QByteArray& inserted) {
    TextViewAccessible::TextEdited(this, pos, removed, inserted);
}

void TextView::RestartBlink() {
    // Every change of text or caret ends here: the input method and assistive technology
    // hear of it too.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    TextViewAccessible::CaretMoved(this);
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void TextView::UpdateCaret() { viewport()->update(CaretRect(caret_).adjusted(-1, 0, 1, 0)); }

void TextView::timerEvent(QTimerEvent* e) {
    if (e->timerId() == autoScroll_.timerId()) {
        if (!selecting_) {
            autoScroll_.stop();
            return;
        }
        ScrollRows(dragAt_.y() < 0 ? -1 : 1);
        const QPoint inside(dragAt_.x(), std::clamp(dragAt_.y(), 0, viewport()->height() - 1));
        const qreal sticky = stickyX_;
        SetSelection(anchor_, PositionAt(inside));
        stickyX_ = sticky;
        return;
    }
    if (e->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
        return;
    }
    if (e->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaret();  // only the caret, never the line
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}

void TextView::focusInEvent(QFocusEvent* e) {
    RestartBlink();
    UpdateCaret();
    QAbstractScrollArea::focusInEvent(e);
}

void TextView::focusOutEvent(QFocusEvent* e) {
    blink_.stop();
    UpdateCaret();
    QAbstractScrollArea::focusOutEvent(e);
}

void TextView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        MeasureFont();
        UpdateScrollBars();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(e);
}

void TextView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (wrap_) longLine_ = LongLine{};
    UpdateScrollBars();
}

bool TextView::event(QEvent* e) {
    // Tab inserts a tab: the widget keeps it from moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// ---- selection and editing ----

void TextView::SetSelection(qsizetype anchor, qsizetype caret) {
    auto settle = [this](qsizetype pos) {
        pos = std::clamp<qsizetype>(pos, 0, buffer_.Size());
        if (pos > 0 && pos < buffer_.Size() && buffer_.At(pos) == '\n' &&
            buffer_.At(pos - 1) == '\r')
            --pos;
        return pos;
    };
    anchor_ = settle(anchor);
    caret_ = settle(caret);
    history_.Break();
    stickyX_ = -1;
    RestartBlink();
    viewport()->update();
}

void TextView::MoveCaret(qsizetype pos, bool extend) {
    const qreal sticky = stickyX_;
    SetSelection(extend ? anchor_ : pos, pos);
    stickyX_ = sticky;
    EnsureCaretVisible();
}

void TextView::TextChanged(qsizetype pos, bool notify) {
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
            const auto keep = static_cast<size_t>((pos - start) / kStep + 1);
            if (xs.size() > keep) xs.resize(keep);
        }
    }
    UpdateScrollBars();
    viewport()->update();
    if (notify && OnChange) OnChange();
}

void TextView::ReplaceSelection(const QByteArray& bytes, bool undoable) {
    const QByteArray normal = TextBuffer::NormalizeBreaks(bytes);
    const qsizetype from = SelectionStart();
    const qsizetype to = SelectionEnd();
    if (from == to && normal.isEmpty()) return;  // nothing changes
    Edit edit{from, buffer_.Read(from, to - from), normal, anchor_, caret_};
    buffer_.Replace(from, to - from, normal);
    Edited(from, edit.removed, normal);
    if (undoable) {
        history_.Record(std::move(edit), EditHistory::Kind::Other);
    } else {
        history_.Clear();
    }
    anchor_ = caret_ = from + normal.size();
    TextChanged(from);
    RestartBlink();
}

void TextView::Insert(const QByteArray& bytes, EditHistory::Kind kind) {
    const qsizetype from = SelectionStart();
    const qsizetype to = SelectionEnd();
    if (from == to && bytes.isEmpty()) return;  // nothing changes
    Edit edit{from, buffer_.Read(from, to - from), bytes, anchor_, caret_};
    buffer_.Replace(from, to - from, bytes);
    Edited(from, edit.removed, bytes);
    history_.Record(std::move(edit), kind);
    anchor_ = caret_ = from + bytes.size();
    stickyX_ = -1;
    TextChanged(from);
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::DeleteRange(qsizetype from, qsizetype to, EditHistory::Kind kind) {
    if (from >= to) return;
    Edit edit{from, buffer_.Read(from, to - from), QByteArray(), anchor_, caret_};
    buffer_.Replace(from, to - from, QByteArray());
    Edited(from, edit.removed, {});
    history_.Record(std::move(edit), kind);
    anchor_ = caret_ = from;
    stickyX_ = -1;
    TextChanged(from);
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::InsertFromOutside(const QString& text) {
    Insert(FromOutside(text), EditHistory::Kind::Other);
}

qsizetype TextView::ReplaceAll(const QByteArray& pattern, const QByteArray& replacement,
                               bool matchCase, bool wholeWord) {
    const qsizetype size = buffer_.Size();
    std::vector<qsizetype> found;
    for (qsizetype at = Find(pattern, 0, size, matchCase, wholeWord); at >= 0;
         at = Find(pattern, at + pattern.size(), size, matchCase, wholeWord)) {
        found.push_back(at);
    }
    if (found.empty()) return 0;
    // One change from the first occurrence to the end of the last.
    const qsizetype from = found.front();
    const qsizetype to = found.back() + pattern.size();
    const QByteArray insert = TextBuffer::NormalizeBreaks(replacement);
    QByteArray span;
    span.reserve(to - from +
                 static_cast<qsizetype>(found.size()) * (insert.size() - pattern.size()));
    qsizetype at = from;
    for (qsizetype hit : found) {
        span += buffer_.Read(at, hit - at);
        span += insert;
        at = hit + pattern.size();
    }
    SetSelection(from, to);
    Edit edit{from, buffer_.Read(from, to - from), span, anchor_, caret_};
    buffer_.Replace(from, to - from, span);
    Edited(from, edit.removed, span);
    history_.Record(std::move(edit), EditHistory::Kind::Other);
    anchor_ = caret_ = from + span.size();
    TextChanged(from);
    RestartBlink();
    return static_cast<qsizetype>(found.size());
}

void TextView::Cut() {
    if (anchor_ == caret_) return;
    Copy();
    DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
}

void TextView::Copy() const {
    if (anchor_ == caret_) return;
    QByteArray bytes = buffer_.Read(SelectionStart(), SelectionEnd() - SelectionStart());
    bytes.replace("\r\n", "\n");
    QGuiApplication::clipboard()->setText(CodePage::Decode(bytes));
}

void TextView::Paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) InsertFromOutside(text);
}

void TextView::SelectAll() { SetSelection(0, buffer_.Size()); }

void TextView::Undo() {
    if (!history_.CanUndo()) return;
    const Edit e = history_.Undo(buffer_);
    Edited(e.pos, e.inserted, e.removed);
    anchor_ = e.anchorBefore;
    caret_ = e.caretBefore;
    TextChanged(e.pos);
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::Redo() {
    if (!history_.CanRedo()) return;
    const Edit e = history_.Redo(buffer_);
    Edited(e.pos, e.removed, e.inserted);
    anchor_ = caret_ = e.pos + e.inserted.size();
    TextChanged(e.pos);
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::SetWordWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    longLine_ = LongLine{};
    topRow_ = 0;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

qsizetype TextView::Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                         bool wholeWord) const {
    return FindBytes(buffer_.Data(), buffer_.Size(), from, to, pattern, matchCase, wholeWord);
}

// ---- navigation ----

qsizetype TextView::NextChar(qsizetype pos) const {
    if (pos >= buffer_.Size()) return pos;
    return buffer_.At(pos) == '\r' && pos + 1 < buffer_.Size() ? pos + 2 : pos + 1;
}

qsizetype TextView::PrevChar(qsizetype pos) const {
    if (pos <= 0) return 0;
    return pos >= 2 && buffer_.At(pos - 1) == '\n' && buffer_.At(pos - 2) == '\r' ? pos - 2
                                                                                  : pos - 1;
}

qsizetype TextView::NextWord(qsizetype pos) const {
    // Past the rest of this word, then past what separates it from the next.
    const qsizetype n = buffer_.Size();
    while (pos < n && IsWordByte(buffer_.At(pos))) ++pos;
    while (pos < n && !IsWordByte(buffer_.At(pos))) pos = NextChar(pos);
    return pos;
}

qsizetype TextView::PrevWord(qsizetype pos) const {
    while (pos > 0 && !IsWordByte(buffer_.At(pos - 1))) pos = PrevChar(pos);
    while (pos > 0 && IsWordByte(buffer_.At(pos - 1))) --pos;
    return pos;
}

qsizetype TextView::VerticalMove(qsizetype pos, qsizetype rows) const {
    qsizetype line = buffer_.LineOfPosition(pos);
    qsizetype index = 0;
    Row row = RowOf(line, pos, &index);
    const qreal x = stickyX_ >= 0 ? stickyX_ : XOf(row, pos);
    while (rows > 0) {
        const std::vector<Row> next = Rows(line, index + 1, 1);
        if (!next.empty()) {
            row = next[0];
            ++index;
        } else if (line + 1 < buffer_.LineCount()) {
            ++line;
            index = 0;
            row = Rows(line, 0, 1)[0];
        } else {
            return buffer_.Size();
        }
        --rows;
    }
    while (rows < 0) {
        if (index > 0) {
            --index;
            row = Rows(line, index, 1)[0];
        } else if (line > 0) {
            --line;
            index = std::max<qsizetype>(0, RowCountUpTo(line, INT_MAX) - 1);
            row = Rows(line, index, 1)[0];
        } else {
            return 0;
        }
        ++rows;
    }
    return PositionAtX(row, x);
}

void TextView::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e == QKeySequence::Copy) return Copy();
    if (e == QKeySequence::Cut) return Cut();
    if (e == QKeySequence::Paste) return Paste();
    if (e == QKeySequence::SelectAll) return SelectAll();
    if (e == QKeySequence::Undo) return Undo();
    if (e == QKeySequence::Redo) return Redo();
    if (e == QKeySequence::DeleteStartOfWord) {
        if (anchor_ != caret_)
            return DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
        return DeleteRange(PrevWord(caret_), caret_, EditHistory::Kind::Other);
    }
    if (e == QKeySequence::DeleteEndOfWord) {
        if (anchor_ != caret_)
            return DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
        return DeleteRange(caret_, NextWord(caret_), EditHistory::Kind::Other);
    }

    auto keepSticky = [this](qsizetype pos, bool extend) {
        const qsizetype line = buffer_.LineOfPosition(caret_);
        const qreal x = stickyX_ >= 0 ? stickyX_ : XOf(RowOf(line, caret_), caret_);
        MoveCaret(pos, extend);
        stickyX_ = x;
    };
    const qsizetype line = buffer_.LineOfPosition(caret_);
    switch (e->key()) {
        case Qt::Key_Left:
            if (!shift && anchor_ != caret_ && !ctrl) return MoveCaret(SelectionStart(), false);
            return MoveCaret(ctrl ? PrevWord(caret_) : PrevChar(caret_), shift);
        case Qt::Key_Right:
            if (!shift && anchor_ != caret_ && !ctrl) return MoveCaret(SelectionEnd(), false);
            return MoveCaret(ctrl ? NextWord(caret_) : NextChar(caret_), shift);
        case Qt::Key_Up:
            return keepSticky(VerticalMove(caret_, -1), shift);
        case Qt::Key_Down:
            return keepSticky(VerticalMove(caret_, 1), shift);
        case Qt::Key_PageUp:
            ScrollRows(-(VisibleRows() - 1));
            return keepSticky(VerticalMove(caret_, -(VisibleRows() - 1)), shift);
        case Qt::Key_PageDown:
            ScrollRows(VisibleRows() - 1);
            return keepSticky(VerticalMove(caret_, VisibleRows() - 1), shift);
        case Qt::Key_Home:
            if (ctrl) return MoveCaret(0, shift);
            return MoveCaret(RowOf(line, caret_).start, shift);
        case Qt::Key_End: {
            if (ctrl) return MoveCaret(buffer_.Size(), shift);
            const Row row = RowOf(line, caret_);
            const bool lastRow = row.end >= buffer_.LineEnd(line);
            return MoveCaret(lastRow ? row.end : std::max(row.start, row.end - 1), shift);
        }
        case Qt::Key_Backspace:
            if (anchor_ != caret_)
                return DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
            return DeleteRange(PrevChar(caret_), caret_, EditHistory::Kind::Deleting);
        case Qt::Key_Delete:
            if (anchor_ != caret_)
                return DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
            return DeleteRange(caret_, NextChar(caret_), EditHistory::Kind::Deleting);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Insert("\r\n", EditHistory::Kind::Typing);
        case Qt::Key_Tab:
            return Insert("\t", EditHistory::Kind::Typing);
        case Qt::Key_Backtab:
            return;
        default:
            break;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text[0].isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        Insert(CodePage::Encode(CodePage::Admit(text)), EditHistory::Kind::Typing);
        return;
    }
    e->ignore();
}

// ---- mouse ----

void TextView::mousePressEvent(QMouseEvent* e) {
    const qsizetype pos = PositionAt(e->position().toPoint());
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 primary selection goes in where the middle button is pressed.
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        SetSelection(pos, pos);
        if (!text.isEmpty()) InsertFromOutside(text);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (tripleClick_.isActive() && (e->position().toPoint() - tripleClickAt_).manhattanLength() <
                                       QApplication::startDragDistance()) {
        // The third click of three selects the whole line with its break.
        const qsizetype line = buffer_.LineOfPosition(pos);
        const qsizetype next =
            line + 1 < buffer_.LineCount() ? buffer_.LineStart(line + 1) : buffer_.Size();
        SetSelection(buffer_.LineStart(line), next);
        tripleClick_.stop();
        selecting_ = false;
        OfferSelection();
        return;
    }
    selecting_ = true;
    wordAnchorStart_ = wordAnchorEnd_ = -1;
    MoveCaret(pos, e->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
    dragAt_ = e->position().toPoint();
    // Held above or below the text, the selection goes on growing as the text scrolls.
    const bool outside = dragAt_.y() < 0 || dragAt_.y() >= viewport()->height();
    if (outside && !autoScroll_.isActive()) autoScroll_.start(50, this);
    if (!outside) autoScroll_.stop();
    const qsizetype pos = PositionAt(dragAt_);
    if (wordAnchorStart_ >= 0) {
        // After a double click the selection grows by whole words.
        if (pos < wordAnchorStart_) {
            MoveCaret(PrevWord(pos + 1 <= buffer_.Size() ? pos + 1 : pos), false);
            SetSelection(wordAnchorEnd_, caret_);
        } else {
            qsizetype end = pos;
            while (end < buffer_.Size() && IsWordByte(buffer_.At(end))) ++end;
            SetSelection(wordAnchorStart_, std::max(end, wordAnchorEnd_));
        }
        EnsureCaretVisible();
        return;
    }
    MoveCaret(pos, true);
}

void TextView::mouseReleaseEvent(QMouseEvent* e) {
    autoScroll_.stop();
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        OfferSelection();
    }
}

void TextView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (anchor_ == caret_ || !clipboard->supportsSelection()) return;
    QByteArray bytes = buffer_.Read(SelectionStart(), SelectionEnd() - SelectionStart());
    bytes.replace("\r\n", "\n");
    clipboard->setText(CodePage::Decode(bytes), QClipboard::Selection);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const qsizetype pos = PositionAt(e->position().toPoint());
    qsizetype start = pos;
    qsizetype end = pos;
    const qsizetype limit = buffer_.LineEnd(buffer_.LineOfPosition(pos));
    while (start > 0 && IsWordByte(buffer_.At(start - 1))) --start;
    while (end < limit && IsWordByte(buffer_.At(end))) ++end;
    if (start == end && end < limit) ++end;  // not in a word: the character itself
    SetSelection(start, end);
    wordAnchorStart_ = start;
    wordAnchorEnd_ = end;
    selecting_ = true;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickAt_ = e->position().toPoint();
}

void TextView::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) {
        ScrollRows(-steps * QApplication::wheelScrollLines());
    } else if (!wrap_ && e->angleDelta().x() != 0) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - e->angleDelta().x() / 2);
    }
    e->accept();
}

// ---- drops: text enters at the drop point, brought into the code page ----

void TextView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void TextView::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasText()) return;
    const qsizetype pos = PositionAt(e->position().toPoint());
    SetSelection(pos, pos);
    InsertFromOutside(e->mimeData()->text());
    e->acceptProposedAction();
}

// ---- input methods ----

void TextView::inputMethodEvent(QInputMethodEvent* e) {
    preedit_ = e->preeditString();
    viewport()->update();
    if (!e->commitString().isEmpty()) {
        Insert(FromOutside(e->commitString()), EditHistory::Kind::Typing);
    }
    e->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The text around the caret, never more than a few hundred bytes.
    constexpr qsizetype kAround = 256;
    const qsizetype line = buffer_.LineOfPosition(caret_);
    const qsizetype from = std::max(buffer_.LineStart(line), caret_ - kAround);
    const qsizetype to = std::min(buffer_.LineEnd(line), caret_ + kAround);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return CaretRect(caret_).translated(viewport()->pos());
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret_ - from);
        case Qt::ImAnchorPosition:
            return static_cast<int>(std::clamp(anchor_, from, to) - from);
        case Qt::ImSurroundingText:
            return CodePage::Decode(buffer_.Read(from, to - from));
        case Qt::ImCurrentSelection:
            return CodePage::Decode(buffer_.Read(
                SelectionStart(), std::min(SelectionEnd() - SelectionStart(), kAround * 4)));
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace textedit
