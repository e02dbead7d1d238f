#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <functional>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/editor/textedit/EditCore.h"
#include "platform/editor/textedit/RowMap.h"
#include "platform/editor/textedit/TextLayout.h"
#include "platform/editor/textedit/TextViewBarScale.h"

class QPainter;

namespace textedit {

struct RowStyle;
struct RowDrawn;

// The editing widget for 8-bit text: the text of an EditCore shown through a TextLayout, laid
// out only where it is on screen. With word wrap the vertical scroll bar counts screen rows (a
// RowMap keeps them; a large text's long lines are guessed from their length); a long line is
// laid out around the viewport, so a line of many megabytes costs what the screen shows.
// Beyond what an int holds, a step of either bar is several rows or pixels (BarScale).
// Positions are byte offsets in the buffer.
class TextView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    const TextBuffer& Buffer() const { return core_.Buffer(); }
    // The most bytes the text may grow to by editing (TextBuffer::Capacity()).
    void SetCapacity(qsizetype capacity) { core_.SetCapacity(capacity); }
    // Replaces the text (line breaks normalised to CR LF); caret at 0, no undo history.
    // With the lines, as TextBuffer::SetText takes them.
    void SetText(const QByteArray& text, LinePoints lines = {});
    void SetText(std::shared_ptr<const PagedText> text, LinePoints lines);
    // More of the file read in pages joined the text's end (EditCore::AppendPaged): the rows and
    // the scroll range grow, the screen and the selection stay.
    void AppendPaged(const PagedText::Part& part);
    // The encoding whose buffer form the text is in: how it is drawn, how the caret moves
    // and how text from outside enters. Windows-1252 until set.
    void SetEncoding(TextEncoding::Encoding encoding);
    TextEncoding::Encoding Encoding() const { return encoding_; }
    // Bytes of the text as a string, for the clipboard, assistive technology and input methods.
    QString ToString(const QByteArray& bytes) const;

    qsizetype Anchor() const { return core_.Anchor(); }
    qsizetype Caret() const { return core_.Caret(); }
    qsizetype SelectionStart() const { return core_.SelectionStart(); }
    qsizetype SelectionEnd() const { return core_.SelectionEnd(); }
    // Positions inside a CR LF move to its start.
    void SetSelection(qsizetype anchor, qsizetype caret);
    void EnsureCaretVisible();

    // Replaces the selection by bytes in the buffer's form (their breaks made CR LF); recorded for
    // undo unless `undoable` is false, which clears the history (its positions would be stale).
    void ReplaceSelection(const QByteArray& bytes, bool undoable = true);

    // Text from outside (a paste, a drop, an input method) replaces the selection, brought
    // into the encoding (what Windows-1252 lacks becomes '?'), its breaks CR LF.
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
    bool CanUndo() const { return core_.CanUndo(); }

    bool WordWrap() const { return layout_.Wrap(); }
    void SetWordWrap(bool wrap);

    // The first occurrence of the pattern lying wholly within [from, to), or -1; its end in
    // *end (EditCore::Find).
    qsizetype Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                   bool wholeWord, qsizetype* end = nullptr) const;

    // Where a position is drawn, in viewport coordinates (the caret's rectangle), and the
    // position nearest a viewport point.
    QRect CaretRect(qsizetype pos) const;
    qsizetype PositionAt(QPoint point) const;

    // How many times the rows of every line were counted for the scroll bar (RowMap::Passes).
    qsizetype RowPasses() const { return rowMap_.Passes(); }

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
    // Shows the text just set from its start, nothing of the old one's view kept.
    void ShowNewText();
    using Row = TextLayout::Row;
    // As many rows as a line may have: for counting all of them.
    static constexpr qsizetype kEveryRow = qsizetype{1} << 62;

    void MeasureFont();
    // The layout at the viewport's present width.
    TextLayout& Layout() const;
    // After every change of the text: tells OnEdit, assistive technology and the input
    // method, lays out again from the change on, and restarts the caret's blink.
    void Changed(qsizetype pos, const QByteArray& removed, const QByteArray& inserted);
    void Insert(const QByteArray& bytes, EditHistory::Kind kind);
    // `removed`: the bytes of [from, to) when they are at hand (EditCore::Replace).
    void DeleteRange(qsizetype from, qsizetype to, EditHistory::Kind kind,
                     const QByteArray* removed = nullptr);
    // Deletes the selection if there is one, otherwise [from, to) as a change of that kind.
    void DeleteSelectionOr(qsizetype from, qsizetype to, EditHistory::Kind kind);
    void InsertFromOutside(const QString& text, EditHistory::Kind kind);
    // What another program (or this editor, by way of the desktop) offers on the clipboard or
    // as the primary selection replaces the selection.
    void InsertOffered(QClipboard::Mode mode);
    void MoveCaret(qsizetype pos, bool extend);
    qsizetype VerticalMove(qsizetype pos, qsizetype rows) const;
    // The keys keyPressEvent hands on: each does what its key does and says whether the key
    // was one of its own.
    bool ShortcutKey(const QKeyEvent& e);
    bool CaretKey(int key, bool shift, bool ctrl);
    bool EditKey(int key);
    // The rows [firstRow, lastRow] of the screen in `style`; true when a row shown widened
    // the text, so the scroll range must grow.
    bool DrawRows(QPainter& p, RowStyle style, int firstRow, int lastRow);
    // Without wrap, widens the text to take in a row drawn; true when it did.
    bool TakeInWidth(const Row& row, const RowDrawn& drawn);
    // The caret, or the composition in progress at it.
    void DrawCaret(QPainter& p, const QColor& color);
    void UpdateScrollBars();
    // With wrap, the rows counted now if the scroll range still awaits them: at the text's first
    // drawing, or sooner if scrolling needs them.
    void CountAwaitedRows();
    int VisibleRows() const;
    // With wrap: the rows of the text at the viewport's present width.
    RowMap& Rows() const;
    // With wrap: the number of the top row on the screen, counted from the top of the text.
    qsizetype TopRowNumber() const;
    // Moves the top of the screen down n rows (up when n is negative), within the text.
    void ScrollRows(qsizetype n);
    // The vertical bar's value for where the screen's top is.
    int TopBarValue() const;
    // How far the text is scrolled to the left, in pixels (no wrap), and scrolling it there.
    qreal ScrollX() const;
    void SetScrollX(qreal x);
    void RestartBlink();
    void UpdateCaret();
    // Tells assistive technology what changed.
    void Announce(qsizetype pos, const QByteArray& removed, const QByteArray& inserted);
    // A selection made with the mouse becomes the X11 primary selection.
    void OfferSelection() const;

    EditCore core_;
    TextEncoding::Encoding encoding_ = TextEncoding::Encoding::Windows1252;
    mutable TextLayout layout_{core_.Buffer()};
    mutable RowMap rowMap_{layout_};
    qreal stickyX_ = -1;

    qsizetype topLine_ = 0;  // the line at the top of the screen
    qsizetype topRow_ = 0;   // with wrap, the row of topLine_ shown at the top
    // The scroll bars over the top lines or rows and over the pixels of the widest line, which
    // may be more than the bars' int ranges hold.
    BarScale vScale_;
    BarScale hScale_;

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
    // A new text's rows wait for its first drawing: until then the viewport's width may still
    // change (a hidden window's is a few pixels, a window being shown is fitted to its frame,
    // the scroll bar the text needs narrows it), and counting at each width would cost a pass
    // over a large text. Meanwhile the scroll range counts lines and the top stays at the start.
    bool textDrawn_ = false;
    bool rowsAwaited_ = false;  // the range counts lines for rows not yet counted
};

}  // namespace textedit
