// The editing widget's input: keys, the mouse, drops and input methods.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

#include "platform/editor/textedit/ClipboardText.h"
#include "platform/editor/textedit/TextView.h"

namespace textedit {

// ---- keys ----

qsizetype TextView::VerticalMove(qsizetype pos, qsizetype rows) const {
    qsizetype line = Buffer().LineOfPosition(pos);
    qsizetype index = 0;
    Row row = Layout().RowOf(line, pos, &index);
    // A negative stickyX_ means that none is held. The x is taken before the loops replace row
    // with another.
    const qreal x = stickyX_ >= 0 ? stickyX_ : Layout().XOf(row, pos);
    while (rows > 0) {
        // An empty result means the line has no further row. Asking for one row at a time avoids
        // counting all the rows of a long wrapped line.
        const std::vector<Row> next = Layout().Rows(line, index + 1, 1);
        if (!next.empty()) {
            row = next[0];
            ++index;
        } else if (line + 1 < Buffer().LineCount()) {
            ++line;
            index = 0;
            row = Layout().Rows(line, 0, 1)[0];
        } else {
            return Buffer().Size();
        }
        --rows;
    }
    while (rows < 0) {
        if (index > 0) {
            --index;
            row = Layout().Rows(line, index, 1)[0];
        } else if (line > 0) {
            --line;
            // A line entered from below is entered at its last row, so here all its rows must be
            // counted.
            index = std::max<qsizetype>(0, Layout().RowCountUpTo(line, kEveryRow) - 1);
            row = Layout().Rows(line, index, 1)[0];
        } else {
            return 0;
        }
        ++rows;
    }
    return Layout().PositionAtX(row, x);
}

// Tests the platform's own key bindings and returns whether the key was used up, so that
// keyPressEvent goes no further with it.
bool TextView::ShortcutKey(const QKeyEvent& e) {
    if (e.matches(QKeySequence::Copy)) {
        Copy();
    } else if (e.matches(QKeySequence::Cut)) {
        Cut();
    } else if (e.matches(QKeySequence::Paste)) {
        Paste();
    } else if (e.matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (e.matches(QKeySequence::Undo)) {
        Undo();
    } else if (e.matches(QKeySequence::Redo)) {
        Redo();
    } else if (e.matches(QKeySequence::DeleteStartOfWord)) {
        DeleteSelectionOr(core_.PrevWord(Caret()), Caret(), EditHistory::Kind::Other);
    } else if (e.matches(QKeySequence::DeleteEndOfWord)) {
        DeleteSelectionOr(Caret(), core_.NextWord(Caret()), EditHistory::Kind::Other);
    } else {
        return false;
    }
    return true;
}

bool TextView::CaretKey(int key, bool shift, bool ctrl) {
    // Up and down keep the x the caret had before the first of them.
    auto keepSticky = [this](qsizetype pos, bool extend) {
        const qsizetype line = Buffer().LineOfPosition(Caret());
        const qreal x =
            stickyX_ >= 0 ? stickyX_ : Layout().XOf(Layout().RowOf(line, Caret()), Caret());
        // The x is worked out while the caret is still in its old place and stored after the move,
        // so that it stands whatever MoveCaret does to it. A caret at x 120 that passes through a
        // row 40 wide thus returns to 120 on the next long row.
        MoveCaret(pos, extend);
        stickyX_ = x;
    };
    const qsizetype line = Buffer().LineOfPosition(Caret());
    switch (key) {
        case Qt::Key_Left:
            // Without Shift or Ctrl a selection collapses to the side of the arrow instead of
            // moving by a character: with 3 to 7 selected, Left goes to 3 and Right to 7, wherever
            // the caret was.
            if (!shift && Anchor() != Caret() && !ctrl) {
                MoveCaret(SelectionStart(), false);
            } else {
                MoveCaret(ctrl ? core_.PrevWord(Caret()) : core_.PrevChar(Caret()), shift);
            }
            return true;
        case Qt::Key_Right:
            if (!shift && Anchor() != Caret() && !ctrl) {
                MoveCaret(SelectionEnd(), false);
            } else {
                MoveCaret(ctrl ? core_.NextWord(Caret()) : core_.NextChar(Caret()), shift);
            }
            return true;
        case Qt::Key_Up:
            keepSticky(VerticalMove(Caret(), -1), shift);
            return true;
        case Qt::Key_Down:
            keepSticky(VerticalMove(Caret(), 1), shift);
            return true;
        case Qt::Key_PageUp:
            // View and caret move by the same number of rows, so the caret keeps its height on
            // screen unless an end of the text is met. One row of the old page stays in sight: 20
            // visible rows move by 19.
            ScrollRows(-(VisibleRows() - 1));
            keepSticky(VerticalMove(Caret(), -(VisibleRows() - 1)), shift);
            return true;
        case Qt::Key_PageDown:
            ScrollRows(VisibleRows() - 1);
            keepSticky(VerticalMove(Caret(), VisibleRows() - 1), shift);
            return true;
        case Qt::Key_Home:
            // Without Ctrl this is the start of the screen row, which in a wrapped line need not
            // be the start of the line.
            MoveCaret(ctrl ? 0 : Layout().RowOf(line, Caret()).start, shift);
            return true;
        case Qt::Key_End: {
            if (ctrl) {
                MoveCaret(Buffer().Size(), shift);
                return true;
            }
            const Row row = Layout().RowOf(line, Caret());
            // The end of a wrapped row is also the start of the next, where the caret would show
            // on the wrong row. So it stops before the row's last character: for a row of bytes 0
            // to 80 in a longer single-byte line, at 79. The line's last row has no such neighbour
            // and uses its true end.
            const bool lastRow = row.end >= Buffer().LineEnd(line);
            MoveCaret(lastRow ? row.end : std::max(row.start, Buffer().CharStartBefore(row.end)),
                      shift);
            return true;
        }
        default:
            return false;
    }
}

bool TextView::EditKey(int key) {
    switch (key) {
        case Qt::Key_Backspace:
            // Backspace steps back by PrevCodePoint where the Left key uses PrevChar, so the two
            // need not reach the same position.
            DeleteSelectionOr(core_.PrevCodePoint(Caret()), Caret(), EditHistory::Kind::Deleting);
            return true;
        case Qt::Key_Delete:
            DeleteSelectionOr(Caret(), core_.NextChar(Caret()), EditHistory::Kind::Deleting);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Breaks go in as CR LF, the form that the offset arithmetic in TextViewAccessible
            // counts on.
            Insert("\r\n", EditHistory::Kind::Typing);
            return true;
        case Qt::Key_Tab:
            Insert("\t", EditHistory::Kind::Typing);
            return true;
        case Qt::Key_Backtab:
            // Reported as handled though nothing changes, so the key is not passed on to the
            // parent.
            return true;
        default:
            return false;
    }
}

void TextView::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Shortcuts must come first: EditKey looks at no modifiers, so the key for deleting a word
    // would otherwise delete a single character there.
    if (ShortcutKey(*e) || CaretKey(e->key(), shift, ctrl) || EditKey(e->key())) return;
    const QString text = e->text();
    // The first character decides, an emoji's pair of surrogates included.
    if (!text.isEmpty() && QChar::isPrint(text.toUcs4().value(0)) &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        InsertFromOutside(text, EditHistory::Kind::Typing);
        return;
    }
    // Key events arrive accepted; ignoring an unused one lets the parent widget have it.
    e->ignore();
}

// ---- mouse ----

void TextView::mousePressEvent(QMouseEvent* e) {
    const qsizetype pos = PositionAt(e->position().toPoint());
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 primary selection goes in where the middle button is pressed.
        SetSelection(pos, pos);
        InsertOffered(QClipboard::Selection);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (tripleClick_.isActive() && (e->position().toPoint() - tripleClickAt_).manhattanLength() <
                                       QApplication::startDragDistance()) {
        // The third click of three selects the whole line with its break.
        const qsizetype line = Buffer().LineOfPosition(pos);
        // The last line has no break after it, so its selection ends with the text.
        const qsizetype next =
            line + 1 < Buffer().LineCount() ? Buffer().LineStart(line + 1) : Buffer().Size();
        SetSelection(Buffer().LineStart(line), next);
        tripleClick_.stop();
        // With selecting_ off, a move of the mouse leaves the line selected and the release does
        // nothing. That is why the selection is offered here rather than on release.
        selecting_ = false;
        OfferSelection();
        return;
    }
    selecting_ = true;
    // Negative anchors make the coming drag grow by characters; a double click sets them to grow
    // by words.
    wordAnchorStart_ = wordAnchorEnd_ = -1;
    MoveCaret(pos, e->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
    dragAt_ = e->position().toPoint();
    // Held above or below the text, the selection goes on growing as the text scrolls.
    const bool outside = dragAt_.y() < 0 || dragAt_.y() >= viewport()->height();
    // Started only when idle, since a restart at each move of the mouse would keep putting off the
    // next tick.
    if (outside && !autoScroll_.isActive()) autoScroll_.start(50, this);
    if (!outside) autoScroll_.stop();
    const qsizetype pos = PositionAt(dragAt_);
    if (wordAnchorStart_ >= 0) {
        // After a double click the selection grows by whole words.
        if (pos < wordAnchorStart_) {
            // The caret is moved to find the word's start, then the selection is laid again from
            // the far end of the word first clicked, so that this word stays selected while the
            // drag goes left.
            MoveCaret(core_.PrevWord(pos + 1 <= Buffer().Size() ? pos + 1 : pos), false);
            SetSelection(wordAnchorEnd_, Caret());
        } else {
            // The larger end keeps the first word whole while the pointer is still inside it.
            SetSelection(wordAnchorStart_, std::max(core_.WordEnd(pos), wordAnchorEnd_));
        }
        EnsureCaretVisible();
        return;
    }
    MoveCaret(pos, true);
}

void TextView::mouseReleaseEvent(QMouseEvent* e) {
    autoScroll_.stop();
    if (e->button() == Qt::LeftButton && selecting_) {
        // The selection is offered once, when the drag is over, not at each move.
        selecting_ = false;
        OfferSelection();
    }
}

void TextView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection is not offered, so a plain click leaves the earlier primary selection in
    // place.
    if (Anchor() == Caret() || !clipboard->supportsSelection()) return;
    ClipboardText::Offer(Buffer(), SelectionStart(), SelectionEnd(), encoding_,
                         QClipboard::Selection);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const qsizetype pos = PositionAt(e->position().toPoint());
    const auto [start, end] = core_.WordAt(pos);
    SetSelection(start, end);
    // These ends and selecting_ let a drag from here grow by words, while the timer gives the next
    // press the chance to count as a third click.
    wordAnchorStart_ = start;
    wordAnchorEnd_ = end;
    selecting_ = true;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickAt_ = e->position().toPoint();
}

void TextView::wheelEvent(QWheelEvent* e) {
    // Whole steps only, positive for upwards: a delta of 240 makes 2 steps, and with 3 lines a
    // step the view moves by -6 rows.
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) {
        ScrollRows(-qsizetype(steps) * QApplication::wheelScrollLines());
    } else if (!layout_.Wrap() && e->angleDelta().x() != 0) {
        const int pixels = e->angleDelta().x() / 2;
        // Goes through ScrollX and SetScrollX, which work in pixels, because one step of the bar
        // may be several pixels in very wide text.
        SetScrollX(ScrollX() - pixels);
    }
    e->accept();
}

// ---- drops: text enters at the drop point, brought into the code page ----

void TextView::dragEnterEvent(QDragEnterEvent* e) {
    // Qt sends the moves and the drop only after the enter event has been accepted.
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void TextView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void TextView::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasText()) return;
    const qsizetype pos = PositionAt(e->position().toPoint());
    // The selection is emptied at the drop point first, so that the insertion replaces none of the
    // text selected before.
    SetSelection(pos, pos);
    InsertFromOutside(e->mimeData()->text());
    e->acceptProposedAction();
}

// ---- input methods ----

void TextView::inputMethodEvent(QInputMethodEvent* e) {
    // The composition stays out of the buffer and is only drawn over the caret; the commit string
    // alone becomes text. An empty preedit string ends the composition.
    preedit_ = e->preeditString();
    viewport()->update();
    if (!e->commitString().isEmpty()) {
        InsertFromOutside(e->commitString(), EditHistory::Kind::Typing);
    }
    e->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The text around the caret, never more than a few hundred bytes.
    constexpr qsizetype kAround = 256;
    const qsizetype line = Buffer().LineOfPosition(Caret());
    // The surrounding text, cursor and anchor are all measured from this one start, so they must
    // keep sharing it. With a line starting at byte 1000 and the caret at 1300, it is the larger
    // of 1000 and 1044, moved to a character's start.
    const qsizetype from =
        Buffer().CharStartAt(std::max(Buffer().LineStart(line), Caret() - kAround));
    const qsizetype to = Buffer().CharStartAt(std::min(Buffer().LineEnd(line), Caret() + kAround));
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            // CaretRect is in the viewport's coordinates, and the query is answered in the
            // widget's.
            return CaretRect(Caret()).translated(viewport()->pos());
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(ToString(Buffer().Read(from, Caret() - from)).size());
        case Qt::ImAnchorPosition:
            return static_cast<int>(
                ToString(Buffer().Read(from, std::clamp(Anchor(), from, to) - from)).size());
        case Qt::ImSurroundingText:
            return ToString(Buffer().Read(from, to - from));
        case Qt::ImCurrentSelection:
            return ToString(Buffer().Read(
                SelectionStart(), std::min(SelectionEnd() - SelectionStart(), kAround * 4)));
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace textedit
