#include "platform/editor/textedit/EditHistory.h"

#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

void EditHistory::Record(Edit edit, Kind kind) {
    redo_.clear();
    if (joinable_ && kind == lastKind_ && !undo_.empty()) {
        Edit& last = undo_.back();
        if (kind == Kind::Typing && edit.removed.isEmpty() &&
            last.pos + last.inserted.size() == edit.pos) {
            last.inserted += edit.inserted;
            return;
        }
        if (kind == Kind::Deleting && edit.inserted.isEmpty() && last.inserted.isEmpty()) {
            if (edit.pos + edit.removed.size() == last.pos) {  // backwards
                last.removed.prepend(edit.removed);
                last.pos = edit.pos;
                return;
            }
            if (edit.pos == last.pos) {  // forwards
                last.removed += edit.removed;
                return;
            }
        }
    }
    undo_.push_back(std::move(edit));
    lastKind_ = kind;
    joinable_ = kind != Kind::Other;
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    joinable_ = false;
}

Edit EditHistory::Undo(TextBuffer& buffer) {
    Edit e = NextUndo();
    buffer.Replace(e.pos, e.inserted.size(), e.removed);
    Undone();
    return e;
}

Edit EditHistory::Redo(TextBuffer& buffer) {
    Edit e = NextRedo();
    buffer.Replace(e.pos, e.removed.size(), e.inserted);
    Redone();
    return e;
}

void EditHistory::Undone() {
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    joinable_ = false;
}

void EditHistory::Redone() {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    joinable_ = false;
}

}  // namespace textedit
