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

    void Record(Edit edit, Kind kind);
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
    void Undone();
    void Redone();

  private:
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    Kind lastKind_ = Kind::Other;
    bool joinable_ = false;
};

}  // namespace textedit
