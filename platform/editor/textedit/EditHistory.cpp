/*
 * Keeps undo and redo as two stacks of edits and folds a change that continues the last one into
 * the top undo entry. Recording has two steps: the first picks the join and takes the memory, the
 * second, which is noexcept, relies on both. Undo and redo move an entry between the stacks.
 */
#include "platform/editor/textedit/EditHistory.h"

#include "platform/editor/textedit/TextBuffer.h"

#include <algorithm>
#include <new>

namespace textedit {

namespace {

// Room for one more element, grown as the vector would grow by itself.
void RoomForOne(std::vector<Edit>& edits) {
    if (edits.capacity() > edits.size()) return;
    try {
        edits.reserve(std::max<size_t>(edits.size() * 2, 16));
    } catch (const std::bad_alloc&) {
        edits.reserve(edits.size() + 1);
    }
}

// Room for `extra` more bytes at the end, grown as the array would grow by itself.
void RoomAtEnd(QByteArray& bytes, qsizetype extra) {
    // A shared array would be copied by the later append, which allocates, so it is unshared here,
    // where a failure can still be thrown.
    bytes.detach();
    if (bytes.capacity() - bytes.size() >= extra) return;
    try {
        bytes.reserve(std::max(bytes.size() + extra, bytes.capacity() * 2));
    } catch (const std::bad_alloc&) {
        bytes.reserve(bytes.size() + extra);
    }
}

}  // namespace

EditHistory::Join EditHistory::JoinOf(const Edit& edit, Kind kind) const {
    if (!joinable_ || kind != lastKind_ || undo_.empty()) return Join::None;
    const Edit& last = undo_.back();
    // Only the new edit must remove nothing; the run's first edit may have replaced a selection.
    if (kind == Kind::Typing && edit.removed.isEmpty() &&
        last.pos + last.inserted.size() == edit.pos) {
        return Join::Typing;
    }
    if (kind == Kind::Deleting && edit.inserted.isEmpty() && last.inserted.isEmpty()) {
        // With "c" removed at 5, removing "b" at 4 gives 4 + 1 == 5, so the run becomes "bc" at 4.
        if (edit.pos + edit.removed.size() == last.pos) return Join::DeletingBackwards;
        if (edit.pos == last.pos) return Join::DeletingForwards;
    }
    return Join::None;
}

void EditHistory::PrepareRecord(const Edit& edit, Kind kind) {
    prepared_ = JoinOf(edit, kind);
    preparedRemoved_.clear();
    switch (prepared_) {
        case Join::None:
            RoomForOne(undo_);
            break;
        case Join::Typing:
            RoomAtEnd(undo_.back().inserted, edit.inserted.size());
            break;
        case Join::DeletingBackwards:
            // The earlier bytes go in front, which needs a new array, so it is built now and only
            // moved in on commit.
            preparedRemoved_ = edit.removed + undo_.back().removed;
            break;
        case Join::DeletingForwards:
            RoomAtEnd(undo_.back().removed, edit.removed.size());
            break;
    }
}

void EditHistory::Record(Edit edit, Kind kind) {
    PrepareRecord(edit, kind);
    CommitRecord(std::move(edit), kind);
}

void EditHistory::CommitRecord(Edit edit, Kind kind) noexcept {
    // The undone edits hold positions in a text that this change replaces.
    redo_.clear();
    switch (prepared_) {
        case Join::Typing:
            undo_.back().inserted.append(edit.inserted);
            // The selection stored by the run's first edit stays, as do lastKind_ and joinable_,
            // which already match.
            return;
        case Join::DeletingBackwards:
            undo_.back().removed = std::move(preparedRemoved_);
            undo_.back().pos = edit.pos;
            return;
        case Join::DeletingForwards:
            undo_.back().removed.append(edit.removed);
            return;
        case Join::None:
            break;
    }
    undo_.push_back(std::move(edit));
    lastKind_ = kind;
    joinable_ = kind != Kind::Other;
}

void EditHistory::PrepareMove() {
    RoomForOne(undo_);
    RoomForOne(redo_);
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    joinable_ = false;
}

Edit EditHistory::Undo(TextBuffer& buffer) {
    // A copy, since the entry leaves undo_ before the return; undo_ must not be empty.
    Edit e = NextUndo();
    // Before the buffer changes, so that a failed allocation leaves text and history in step.
    PrepareMove();
    buffer.Replace(e.pos, e.inserted.size(), e.removed);
    Undone();
    return e;
}

Edit EditHistory::Redo(TextBuffer& buffer) {
    Edit e = NextRedo();
    PrepareMove();
    buffer.Replace(e.pos, e.removed.size(), e.inserted);
    Redone();
    return e;
}

void EditHistory::Undone() noexcept {
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    // Typing after an undo must not extend the older entry now on top.
    joinable_ = false;
}

void EditHistory::Redone() noexcept {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    joinable_ = false;
}

}  // namespace textedit
