#pragma once

#include <QByteArray>
#include <vector>

namespace textedit {

class TextBuffer;

// One change of the text: at `pos`, `removed` gave way to `inserted`. The selection before
// the change comes back with its undo.
struct Edit {
    qsizetype pos = 0;
    QByteArray removed;
    QByteArray inserted;
    qsizetype anchorBefore = 0;
    qsizetype caretBefore = 0;
};

// Undo and redo. Typing at the end of the previous run of typing, and deleting backwards or
// forwards from where the previous deletion ended, join that run, so one undo takes back
// a whole run; any other change, or a caret moved in between (Break()), starts a new one.
class EditHistory {
  public:
    enum class Kind { Other, Typing, Deleting };

    // Records a change: PrepareRecord, then CommitRecord.
    void Record(Edit edit, Kind kind);
    // The same in two steps, so that running out of memory never leaves a change of the text
    // unrecorded or the history half changed: PrepareRecord takes all the memory the record
    // needs and changes nothing that can be seen (it throws std::bad_alloc when there is too
    // little); CommitRecord then cannot fail. CommitRecord must follow the PrepareRecord of
    // the same change, with no other call between them but the change of the buffer.
    void PrepareRecord(const Edit& edit, Kind kind);
    void CommitRecord(Edit edit, Kind kind) noexcept;
    // Room for one undo or redo: after it, Undone() and Redone() cannot fail.
    void PrepareMove();
    // Ends the current run: the next change starts a new one.
    void Break() { joinable_ = false; }
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Reverts the last change on the buffer; returns it (its selection comes back).
    Edit Undo(TextBuffer& buffer);
    Edit Redo(TextBuffer& buffer);
    // The change the next undo or redo reverts or makes again, and the move of it to the
    // other side once that is done: the buffer stays the caller's, so a change that fails
    // leaves the history as it was.
    const Edit& NextUndo() const { return undo_.back(); }
    const Edit& NextRedo() const { return redo_.back(); }
    void Undone() noexcept;
    void Redone() noexcept;

  private:
    enum class Join { None, Typing, DeletingBackwards, DeletingForwards };
    Join JoinOf(const Edit& edit, Kind kind) const;

    std::vector<Edit> undo_;
    Join prepared_ = Join::None;
    QByteArray preparedRemoved_;  // the joined removal of a backwards deletion
    std::vector<Edit> redo_;
    Kind lastKind_ = Kind::Other;
    bool joinable_ = false;
};

}  // namespace textedit
