#pragma once

#include <QByteArray>
#include <algorithm>
#include <functional>

#include "platform/editor/textedit/ByteSearch.h"
#include "platform/editor/textedit/EditHistory.h"
#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

// The text being edited, without a widget: the buffer, its undo history and the selection.
// Every change of the text, whether an edit, an undo or a redo, goes through one function,
// which records it, places the caret after it and tells OnChanged. Positions are byte offsets
// in the buffer.
class EditCore {
  public:
    const TextBuffer& Buffer() const { return buffer_; }
    // Whether the text is UTF-8 rather than one byte a character.
    void SetUtf8(bool utf8) { buffer_.SetUtf8(utf8); }
    // The most bytes the text may grow to (TextBuffer::Capacity()).
    void SetCapacity(qsizetype capacity) { buffer_.SetCapacity(capacity); }
    // Replaces the text (line breaks normalised to CR LF); caret at 0, no undo history. Not
    // a change: OnChanged does not hear of it.
    void SetText(const QByteArray& text, LinePoints lines = {});
    // The same for the text of a file read a page at a time.
    void SetText(std::shared_ptr<const PagedText> text, LinePoints lines);
    // More of that file joined the text's end (TextBuffer::AppendPaged): no change, nothing to
    // undo, the selection where it was.
    void AppendPaged(const PagedText::Part& part) { buffer_.AppendPaged(part); }

    qsizetype Anchor() const { return anchor_; }
    qsizetype Caret() const { return caret_; }
    qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    QByteArray SelectedBytes() const;
    // Positions are clipped to the text; one inside a CR LF moves to its start. Ends the
    // current run of typing.
    void SetSelection(qsizetype anchor, qsizetype caret);

    // Replaces [from, to) by bytes whose breaks are CR LF, as a change of that kind; false
    // when nothing changes. `removed`: the bytes of [from, to) when the caller holds them
    // already, kept by the history as they are rather than read again.
    bool Replace(qsizetype from, qsizetype to, const QByteArray& bytes, EditHistory::Kind kind,
                 const QByteArray* removed = nullptr);
    // The same, but the change cannot be undone, and the history is cleared (its positions
    // would be stale).
    bool ReplaceUnrecorded(qsizetype from, qsizetype to, const QByteArray& bytes);
    // Replaces every non-overlapping occurrence, as one change for undo; returns how many.
    qsizetype ReplaceAll(const QByteArray& pattern, const QByteArray& replacement, bool matchCase,
                         bool wholeWord);
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Reverts the last change, and its selection comes back; false when there is none.
    bool Undo();
    // Makes the last undone change again, the caret after it.
    bool Redo();

    // The first occurrence of the pattern lying wholly within [from, to), or -1; its end in
    // *end (a match of folded UTF-8 can be longer or shorter than the pattern).
    qsizetype Find(const QByteArray& pattern, qsizetype from, qsizetype to, bool matchCase,
                   bool wholeWord, qsizetype* end = nullptr) const;

    // The neighbouring character's position (a CR LF is one character; in UTF-8 a character
    // is what the user sees as one, a letter with its combining marks, an emoji sequence),
    // and word starts.
    qsizetype NextChar(qsizetype pos) const;
    qsizetype PrevChar(qsizetype pos) const;
    // The start of the code point before pos (a CR LF is one): what Backspace takes.
    qsizetype PrevCodePoint(qsizetype pos) const;
    qsizetype NextWord(qsizetype pos) const;
    qsizetype PrevWord(qsizetype pos) const;
    // The word around a position within its line: [start, end), or the character itself
    // when the position is not in a word.
    std::pair<qsizetype, qsizetype> WordAt(qsizetype pos) const;
    // The end of the word the position is in (the position itself when it is in none).
    qsizetype WordEnd(qsizetype pos) const;

    // After every change of the text: at `pos`, `removed` gave way to `inserted`; the
    // history and the selection are already those after the change.
    std::function<void(qsizetype pos, const QByteArray& removed, const QByteArray& inserted)>
        OnChanged;

  private:
    enum class Source { Edit, Unrecorded, Undo, Redo };
    // The one way the text changes.
    void Apply(qsizetype pos, qsizetype length, const QByteArray& inserted, Source source,
               EditHistory::Kind kind = EditHistory::Kind::Other,
               const QByteArray* known = nullptr);
    ByteMatch FindMatch(const BytePattern& pattern, qsizetype from, qsizetype to,
                        bool wholeWord) const;
    // Every non-overlapping match in turn, while `more` returns true (SpanSearch).
    ByteMatch FindMatches(const BytePattern& pattern, qsizetype from, qsizetype to, bool wholeWord,
                          const SpanSearch::More& more) const;
    // Neither the character before [start, end) nor the one after it is a letter or digit.
    bool IsWholeWord(qsizetype start, qsizetype end) const;

    TextBuffer buffer_;
    EditHistory history_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
};

}  // namespace textedit
