#include "platform/editor/textedit/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimerEvent>

#include "platform/TextRules.h"
#include "platform/editor/textedit/ClipboardText.h"
#include "platform/editor/textedit/LineIndex.h"
#include "platform/editor/textedit/OfferedText.h"
#include "platform/editor/textedit/TextViewAccessible.h"

namespace textedit {

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    TextViewAccessible::Register();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);  // drops come through the viewport, in its coordinates
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);
    core_.OnChanged = [this](qsizetype pos, const QByteArray& removed, const QByteArray& inserted) {
        Changed(pos, removed, inserted);
    };
    MeasureFont();
    UpdateScrollBars();
}

TextView::~TextView() = default;

void TextView::MeasureFont() {
    layout_.SetFont(font());
    rowMap_.Reset();
    widest_ = 0;
}

void TextView::SetEncoding(TextEncoding::Encoding encoding) {
    // The same encoding again changes no row: a large text is not counted anew.
    if (encoding == encoding_) return;
    encoding_ = encoding;
    core_.SetUtf8(encoding != TextEncoding::Encoding::Windows1252);
    layout_.Reset();
    rowMap_.Reset();  // rows are as wide as the characters the bytes now make
    widest_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

QString TextView::ToString(const QByteArray& bytes) const {
    return TextEncoding::ToString(bytes, encoding_);
}

void TextView::SetText(const QByteArray& text, LinePoints lines) {
    core_.SetText(text, std::move(lines));
    ShowNewText();
}

void TextView::SetText(std::shared_ptr<const PagedText> text, LinePoints lines) {
    core_.SetText(std::move(text), std::move(lines));
    ShowNewText();
}

void TextView::AppendPaged(const PagedText::Part& part) {
    const TextBuffer& buffer = Buffer();
    const qsizetype end = buffer.Size();
    const qsizetype lastLine = buffer.LineCount() - 1;
    const qsizetype lastBytes = end - buffer.LineStart(lastLine);
    core_.AppendPaged(part);
    layout_.TextChanged(end);
    if (layout_.Wrap()) {
        Layout();  // the rows are counted at the present width
        rowMap_.Appended(lastLine, lastBytes);
    }
    UpdateScrollBars();
    viewport()->update();
}

void TextView::ShowNewText() {
    topLine_ = topRow_ = 0;
    textDrawn_ = false;  // its rows are counted at the width it is drawn at
    stickyX_ = -1;
    layout_.Reset();
    rowMap_.Reset();
    widest_ = 0;
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

// ---- selection and editing ----

void TextView::SetSelection(qsizetype anchor, qsizetype caret) {
    core_.SetSelection(anchor, caret);
    stickyX_ = -1;
    RestartBlink();
    viewport()->update();
}

void TextView::MoveCaret(qsizetype pos, bool extend) {
    const qreal sticky = stickyX_;
    SetSelection(extend ? Anchor() : pos, pos);
    stickyX_ = sticky;
    EnsureCaretVisible();
}

void TextView::Changed(qsizetype pos, const QByteArray& removed, const QByteArray& inserted) {
    if (OnEdit) OnEdit(pos, removed.size(), inserted);
    Announce(pos, removed, inserted);
    layout_.TextChanged(pos);
    if (layout_.Wrap()) {
        Layout();  // the rows are counted at the present width
        // The lines inserted are found in the index: counting a large paste's breaks again
        // would be a pass over all of it.
        const qsizetype line = Buffer().LineOfPosition(pos);
        const qsizetype insertedLines = Buffer().LineOfPosition(pos + inserted.size()) - line + 1;
        // Rows to be counted anew (a large paste) wait for the width drawn, as a new text's
        // do, rather than be counted at a width that the scroll bar they bring out narrows.
        if (!rowMap_.Edited(line, LineIndex::BreaksIn(removed) + 1, insertedLines))
            textDrawn_ = false;
    }
    UpdateScrollBars();
    viewport()->update();
    if (OnChange) OnChange();
    RestartBlink();
}

void TextView::ReplaceSelection(const QByteArray& bytes, bool undoable) {
    const QByteArray normal = TextBuffer::NormalizeBreaks(bytes);
    if (undoable) {
        core_.Replace(SelectionStart(), SelectionEnd(), normal, EditHistory::Kind::Other);
    } else {
        core_.ReplaceUnrecorded(SelectionStart(), SelectionEnd(), normal);
    }
}

void TextView::Insert(const QByteArray& bytes, EditHistory::Kind kind) {
    if (!core_.Replace(SelectionStart(), SelectionEnd(), bytes, kind)) return;
    stickyX_ = -1;
    EnsureCaretVisible();
}

void TextView::DeleteRange(qsizetype from, qsizetype to, EditHistory::Kind kind,
                           const QByteArray* removed) {
    if (!core_.Replace(from, to, QByteArray(), kind, removed)) return;
    stickyX_ = -1;
    EnsureCaretVisible();
}

void TextView::DeleteSelectionOr(qsizetype from, qsizetype to, EditHistory::Kind kind) {
    if (core_.HasSelection())
        return DeleteRange(SelectionStart(), SelectionEnd(), EditHistory::Kind::Other);
    DeleteRange(from, to, kind);
}

void TextView::InsertFromOutside(const QString& text) {
    InsertFromOutside(text, EditHistory::Kind::Other);
}

void TextView::InsertFromOutside(const QString& text, EditHistory::Kind kind) {
    Insert(TextRules::FromOutside(text, encoding_), kind);
}

qsizetype TextView::ReplaceAll(const QByteArray& pattern, const QByteArray& replacement,
                               bool matchCase, bool wholeWord) {
    const qsizetype n = core_.ReplaceAll(pattern, replacement, matchCase, wholeWord);
    if (n > 0) stickyX_ = -1;
    return n;
}

void TextView::Cut() {
    if (!core_.HasSelection()) return;
    const qsizetype from = SelectionStart();
    const qsizetype to = SelectionEnd();
    // The clipboard and the undo of the cut share one copy of the bytes.
    const QByteArray bytes = ClipboardText::BytesOf(Buffer(), from, to);
    ClipboardText::Offer(bytes, encoding_, QClipboard::Clipboard);
    DeleteRange(from, to, EditHistory::Kind::Other, &bytes);
}

void TextView::Copy() const {
    if (!core_.HasSelection()) return;
    ClipboardText::Offer(Buffer(), SelectionStart(), SelectionEnd(), encoding_,
                         QClipboard::Clipboard);
}

void TextView::Paste() {
    // A copy made here, from a document whose bytes are of the same form, enters as its bytes:
    // made characters and back, a large text would be held twice more on the way.
    if (const ClipboardText* own = ClipboardText::Own(QClipboard::Clipboard);
        own && TextRules::SameBufferForm(own->Encoding(), encoding_)) {
        const QByteArray bytes = TextRules::Reentered(own->Bytes(), own->Encoding());
        if (!bytes.isEmpty()) Insert(bytes, EditHistory::Kind::Other);
        return;
    }
    InsertOffered(QClipboard::Clipboard);
}

void TextView::InsertOffered(QClipboard::Mode mode) {
    const std::optional<QByteArray> bytes = OfferedText(mode, encoding_);
    if (!bytes) {
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (!text.isEmpty()) InsertFromOutside(text);
        return;
    }
    if (!bytes->isEmpty()) Insert(*bytes, EditHistory::Kind::Other);
}

void TextView::SelectAll() { SetSelection(0, Buffer().Size()); }

void TextView::Undo() {
    if (core_.Undo()) EnsureCaretVisible();
}

void TextView::Redo() {
    if (core_.Redo()) EnsureCaretVisible();
}

void TextView::SetWordWrap(bool wrap) {
    if (wrap == layout_.Wrap()) return;
    layout_.SetWrap(wrap);
    rowMap_.Reset();
    topRow_ = 0;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

qsizetype TextView::Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                         bool wholeWord, qsizetype* end) const {
    return core_.Find(pattern, from, to, matchCase, wholeWord, end);
}

// ---- caret ----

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

void TextView::UpdateCaret() { viewport()->update(CaretRect(Caret()).adjusted(-1, 0, 1, 0)); }

void TextView::timerEvent(QTimerEvent* e) {
    if (e->timerId() == autoScroll_.timerId()) {
        if (!selecting_) {
            autoScroll_.stop();
            return;
        }
        ScrollRows(dragAt_.y() < 0 ? -1 : 1);
        const QPoint inside(dragAt_.x(), std::clamp(dragAt_.y(), 0, viewport()->height() - 1));
        const qreal sticky = stickyX_;
        SetSelection(Anchor(), PositionAt(inside));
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
    // Rows are as wide as the viewport: a change of height alone keeps them.
    if (layout_.Wrap() && e->size().width() != e->oldSize().width()) {
        layout_.Reset();
        rowMap_.Reset();
    }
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

}  // namespace textedit

// moc's code for TextView, compiled with it rather than in a file of moc's own.
#include "moc_TextView.cpp"  // NOLINT(bugprone-suspicious-include)
