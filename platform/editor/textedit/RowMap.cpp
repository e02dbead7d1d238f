#include "platform/editor/textedit/RowMap.h"

#include <algorithm>
#include <climits>

#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"

namespace textedit {

namespace {

// Up to this size a text's long lines are laid out to count their rows, once and again after
// each change of them; beyond it, and for lines longer than kExactLine, the rows are guessed
// so that opening and typing stay quick.
constexpr qsizetype kExactText = qsizetype{4} * 1024 * 1024;
constexpr qsizetype kExactLine = qsizetype{64} * 1024;
// Line lengths below this have their guessed rows remembered while the rows are counted.
constexpr qsizetype kGuessMemo = 4096;

}  // namespace

bool RowMap::Current() const {
    if (width_ != layout_.WrapWidth()) return false;
    const qsizetype lines = layout_.Buffer().LineCount();
    if (oneRowLines_ >= 0) return oneRowLines_ == lines;
    return static_cast<qsizetype>(before_.size()) == lines + 1;
}

bool RowMap::EveryLineOneRow() const {
    // A small text keeps its rows as counted: the bytes that surely fit a row are few.
    if (exact_) return false;
    const TextBuffer& buffer = layout_.Buffer();
    const qsizetype lines = buffer.LineCount();
    // The longest line guessed to be one row.
    qsizetype oneRow = layout_.OneRowBytes();
    while (layout_.EstimatedRows(oneRow + 1) == 1 && oneRow < kGuessMemo) ++oneRow;
    for (qsizetype l = 0; l + 1 < lines; ++l) {
        if (buffer.LineStart(l + 1) - 2 - buffer.LineStart(l) > oneRow) return false;
    }
    return buffer.LineEnd(lines - 1) - buffer.LineStart(lines - 1) <= oneRow;
}

qsizetype RowMap::CountRows(qsizetype line) const {
    const TextBuffer& buffer = layout_.Buffer();
    const qsizetype bytes = buffer.LineEnd(line) - buffer.LineStart(line);
    if (bytes <= layout_.OneRowBytes()) return 1;
    if (exact_ && bytes <= kExactLine) {
        return std::max<qsizetype>(1, layout_.RowCountUpTo(line, INT_MAX));
    }
    return layout_.EstimatedRows(bytes);
}

void RowMap::Build() {
    const TextBuffer& buffer = layout_.Buffer();
    const qsizetype lines = buffer.LineCount();
    width_ = layout_.WrapWidth();
    exact_ = buffer.Size() <= kExactText;
    oneRowLines_ = -1;
    if (EveryLineOneRow()) {
        std::vector<qsizetype>().swap(before_);
        oneRowLines_ = lines;
        return;
    }
    before_.resize(static_cast<size_t>(lines + 1));
    before_[0] = 0;
    if (exact_) {
        for (qsizetype l = 0; l < lines; ++l) {
            before_[static_cast<size_t>(l + 1)] = before_[static_cast<size_t>(l)] + CountRows(l);
        }
        return;
    }
    // A large text is all guesses, and its lines mostly have a few lengths: each length is
    // guessed once, so opening costs a look-up a line.
    const qsizetype oneRow = layout_.OneRowBytes();
    std::vector<qsizetype> guessed(static_cast<size_t>(kGuessMemo), 0);
    qsizetype rows = 0;
    qsizetype start = buffer.LineStart(0);
    for (qsizetype l = 0; l < lines; ++l) {
        const qsizetype next = l + 1 < lines ? buffer.LineStart(l + 1) : -1;
        const qsizetype bytes = (next < 0 ? buffer.LineEnd(l) : next - 2) - start;
        if (bytes <= oneRow) {
            ++rows;
        } else if (bytes < kGuessMemo) {
            qsizetype& memo = guessed[static_cast<size_t>(bytes)];
            if (memo == 0) memo = layout_.EstimatedRows(bytes);
            rows += memo;
        } else {
            rows += layout_.EstimatedRows(bytes);
        }
        before_[static_cast<size_t>(l + 1)] = rows;
        start = next;
    }
}

void RowMap::Edited(qsizetype line, qsizetype oldLines, qsizetype newLines) {
    if (oneRowLines_ >= 0) {
        EditedOneRowEach(line, oldLines, newLines);
        return;
    }
    if (before_.empty()) return;  // counted when next asked
    const auto old = static_cast<qsizetype>(before_.size()) - 1;
    if (width_ != layout_.WrapWidth() || line < 0 || line + oldLines > old ||
        old - oldLines + newLines != layout_.Buffer().LineCount()) {
        before_.clear();
        return;
    }
    const auto at = static_cast<size_t>(line);
    const qsizetype oldRows = before_[at + static_cast<size_t>(oldLines)] - before_[at];
    std::vector<qsizetype> counted(static_cast<size_t>(newLines));
    qsizetype sum = before_[at];
    for (qsizetype i = 0; i < newLines; ++i) {
        sum += CountRows(line + i);
        counted[static_cast<size_t>(i)] = sum;
    }
    const qsizetype delta = sum - before_[at] - oldRows;
    if (oldLines == newLines) {
        std::copy(counted.begin(), counted.end(),
                  before_.begin() + static_cast<std::ptrdiff_t>(at + 1));
    } else {
        before_.erase(before_.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      before_.begin() + static_cast<std::ptrdiff_t>(at + 1 + oldLines));
        before_.insert(before_.begin() + static_cast<std::ptrdiff_t>(at + 1), counted.begin(),
                       counted.end());
    }
    if (delta != 0) {
        for (size_t i = at + 1 + static_cast<size_t>(newLines); i < before_.size(); ++i) {
            before_[i] += delta;
        }
    }
}

void RowMap::EditedOneRowEach(qsizetype line, qsizetype oldLines, qsizetype newLines) {
    const qsizetype lines = layout_.Buffer().LineCount();
    bool oneRowEach = width_ == layout_.WrapWidth() && line >= 0 &&
                      line + oldLines <= oneRowLines_ &&
                      oneRowLines_ - oldLines + newLines == lines;
    for (qsizetype i = 0; oneRowEach && i < newLines; ++i) oneRowEach = CountRows(line + i) == 1;
    // A line that now takes more rows has the rows of every line counted anew, once.
    oneRowLines_ = oneRowEach ? lines : -1;
}

qsizetype RowMap::Total() {
    if (!Current()) Build();
    return oneRowLines_ >= 0 ? oneRowLines_ : before_.back();
}

qsizetype RowMap::RowsBefore(qsizetype line) {
    if (!Current()) Build();
    if (oneRowLines_ >= 0) return std::clamp<qsizetype>(line, 0, oneRowLines_);
    const auto last = static_cast<qsizetype>(before_.size()) - 1;
    return before_[static_cast<size_t>(std::clamp<qsizetype>(line, 0, last))];
}

qsizetype RowMap::LineAt(qsizetype row) {
    if (!Current()) Build();
    if (oneRowLines_ >= 0) return std::clamp<qsizetype>(row, 0, oneRowLines_ - 1);
    // The last line whose rows start at or before `row`.
    const auto it = std::upper_bound(before_.begin(), before_.end() - 1, row);
    return std::max<qsizetype>(0, (it - before_.begin()) - 1);
}

}  // namespace textedit
