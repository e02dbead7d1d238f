#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <array>
#include <functional>
#include <vector>

#include "platform/editor/textedit/EditHistory.h"
#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

// The editing widget for 8-bit text: a TextBuffer shown in one font, laid out only where it
// is on screen. With word wrap the vertical scroll bar counts logical lines and only the
// visible lines are wrapped; a long line is laid out around the viewport, so a line of
// many megabytes costs what the screen shows. Positions are byte offsets in the buffer.
class TextView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    const TextBuffer& Buffer() const { return buffer_; }
    // Replaces the text (line breaks normalised to CR LF); caret at 0, no undo history.
    void SetText(const QByteArray& text);

    qsizetype Anchor() const { return anchor_; }
    qsizetype Caret() const { return caret_; }
    qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
    // Positions inside a CR LF move to its start.
    void SetSelection(qsizetype anchor, qsizetype caret);
    void EnsureCaretVisible();

    // Replaces the selection by code-page bytes (their breaks made CR LF); recorded for undo
    // unless `undoable` is false, which clears the history (its positions would be stale).
    void ReplaceSelection(const QByteArray& bytes, bool undoable = true);

    // Text from outside (a paste, a drop, an input method) replaces the selection, brought
    // into the code page: what it lacks becomes '?', its breaks CR LF.
    void InsertFromOutside(const QString& text);
    // Replaces every non-overlapping occurrence, as one change for undo; returns how many.
    qsizetype ReplaceAll(const QByteArray& pattern, const QByteArray& replacement, bool matchCase,
                         bool wholeWord);

    void Cut();
    void Copy() const;
    void Paste();
    void SelectAll();
    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }

    bool WordWrap() const { return wrap_; }
    void SetWordWrap(bool wrap);

    // The first occurrence of the pattern within [from, to), or -1.
    qsizetype Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                   bool wholeWord) const;

    // Where a position is drawn, in viewport coordinates (the caret's rectangle), and the
    // position nearest a viewport point.
    QRect CaretRect(qsizetype pos) const;
    qsizetype PositionAt(QPoint point) const;

    // Called after every change of the text but SetText.
    std::function<void()> OnChange;
    // Called for every change of the buffer but SetText (every edit, undo and redo): at
    // `pos`, `removed` bytes gave way to `inserted`.
    std::function<void(qsizetype pos, qsizetype removed, const QByteArray& inserted)> OnEdit;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* e) override;

  private:
    // One visual row: [start, end) of a line's bytes (end before the CR LF on the last row).
    struct Row {
        qsizetype line;
        qsizetype start;
        qsizetype end;
    };
    // The rows of a long line, found as far as needed and kept while the line is unchanged.
    struct LongLine {
        qsizetype line = -1;
        qsizetype width = -1;
        std::vector<qsizetype> rowStarts;  // wrap: start of each row found so far
        bool complete = false;
        std::vector<qreal> xAt;  // no wrap: x of every kStep-th byte from the line start
        qreal fullWidth = -1;    // no wrap: the line's width, once measured
    };

    void MeasureFont();
    qreal Advance(unsigned char byte, qreal x) const;
    qreal WrapWidth() const;
    // Row breaking: the end of the row starting at `start` in a line ending at `lineEnd`.
    qsizetype RowEnd(qsizetype start, qsizetype lineEnd) const;
    // The row of `line` holding `pos`, and its number within the line.
    Row RowOf(qsizetype line, qsizetype pos, qsizetype* index = nullptr) const;
    // The rows of a line from its row number `first`, at most `count` of them.
    std::vector<Row> Rows(qsizetype line, qsizetype first, qsizetype count) const;
    qsizetype RowCountUpTo(qsizetype line, qsizetype limit) const;
    LongLine& LongLineCache(qsizetype line) const;
    // x of a position within its row (no wrap: from the line start).
    qreal XOf(const Row& row, qsizetype pos) const;
    qsizetype PositionAtX(const Row& row, qreal x) const;

    void Insert(const QByteArray& bytes, EditHistory::Kind kind);
    void DeleteRange(qsizetype from, qsizetype to, EditHistory::Kind kind);
    void TextChanged(qsizetype pos, bool notify = true);
    void MoveCaret(qsizetype pos, bool extend);
    qsizetype NextChar(qsizetype pos) const;
    qsizetype PrevChar(qsizetype pos) const;
    qsizetype NextWord(qsizetype pos) const;
    qsizetype PrevWord(qsizetype pos) const;
    qsizetype VerticalMove(qsizetype pos, qsizetype rows) const;
    void UpdateScrollBars();
    int VisibleRows() const;
    void ScrollRows(qsizetype rows);
    void RestartBlink();
    void UpdateCaret();
    // Every change of the buffer ends here: OnEdit and assistive technology hear of it.
    void Edited(qsizetype pos, const QByteArray& removed, const QByteArray& inserted);
    // Tells assistive technology what changed.
    void Announce(qsizetype pos, const QByteArray& removed, const QByteArray& inserted);
    // A selection made with the mouse becomes the X11 primary selection.
    void OfferSelection() const;

    TextBuffer buffer_;
    EditHistory history_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    qreal stickyX_ = -1;
    bool wrap_ = false;

    std::array<qreal, 256> advance_{};
    std::array<QChar, 256> glyph_{};
    qreal tabWidth_ = 80;
    qreal lineHeight_ = 1;
    qreal ascent_ = 0;
    qreal maxAdvance_ = 1;
    qreal minAdvance_ = 1;  // the narrowest printable character

    qsizetype topLine_ = 0;  // the vertical scroll bar's value
    qsizetype topRow_ = 0;   // with wrap, the row of topLine_ shown at the top
    mutable LongLine longLine_;

    QBasicTimer blink_;
    QBasicTimer tripleClick_;  // running for a moment after a double click
    QBasicTimer autoScroll_;   // while a mouse selection is held beyond the top or bottom
    QPoint dragAt_;
    QPoint tripleClickAt_;
    bool caretShown_ = true;
    bool selecting_ = false;
    qsizetype wordAnchorEnd_ = -1;
    qsizetype wordAnchorStart_ = -1;
    QString preedit_;   // what an input method is composing, shown at the caret
    qreal widest_ = 0;  // the widest line drawn so far: the horizontal scroll range
};

}  // namespace textedit
