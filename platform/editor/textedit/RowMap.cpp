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
    return lines_ >= 0 && width_ == layout_.WrapWidth() && lines_ == layout_.Buffer().LineCount();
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

qsizetype RowMap::GuessedRowsOf(qsizetype bytes) const {
    if (bytes < kGuessMemo) {
        qsizetype& memo = guessed_[static_cast<size_t>(bytes)];
        if (memo == 0) memo = layout_.EstimatedRows(bytes);
        return memo;
    }
    return layout_.EstimatedRows(bytes);
}

qsizetype RowMap::GuessedRows(qsizetype from, qsizetype to, std::vector<qsizetype>* before) const {
    // Lines mostly have a few lengths: each length is guessed once, so counting costs a look-up
    // a line.
    const TextBuffer& buffer = layout_.Buffer();
    const qsizetype oneRow = layout_.OneRowBytes();
    const qsizetype base = before ? before->back() : 0;
    qsizetype rows = 0;
    buffer.ForEachLine(from, to, [&](qsizetype start, qsizetype end) {
        const qsizetype bytes = end - start;
        rows += bytes <= oneRow ? 1 : GuessedRowsOf(bytes);
        if (before) before->push_back(base + rows);
    });
    return rows;
}

void RowMap::Build() {
    const TextBuffer& buffer = layout_.Buffer();
    const qsizetype lines = buffer.LineCount();
    ++passes_;
    width_ = layout_.WrapWidth();
    exact_ = buffer.Size() <= kExactText;
    lines_ = lines;
    oneRowEach_ = false;
    before_.clear();
    if (exact_) {
        before_.resize(static_cast<size_t>(lines + 1));
        before_[0] = 0;
        for (qsizetype l = 0; l < lines; ++l) {
            before_[static_cast<size_t>(l + 1)] = before_[static_cast<size_t>(l)] + CountRows(l);
        }
        total_ = before_.back();
        return;
    }
    guessed_.assign(static_cast<size_t>(kGuessMemo), 0);
    total_ = GuessedRows(0, lines);
    // Every line takes a row at least: as many rows as lines is one row each.
    oneRowEach_ = total_ == lines;
    if (oneRowEach_) {
        std::vector<qsizetype>().swap(before_);
    } else {
        before_.push_back(0);
    }
}

void RowMap::CountUpTo(qsizetype line) {
    // A stretch beyond the line asked for, so that the lines in view are counted with it.
    constexpr qsizetype kAhead = 4096;
    if (Counted() >= line) return;
    const qsizetype to = std::min(lines_, line + kAhead);
    // Grown by halves again, as counting on while the view moves down asks for a little more
    // each time.
    const auto wanted = static_cast<size_t>(to + 1);
    if (before_.capacity() < wanted) before_.reserve(std::max(wanted, before_.capacity() * 3 / 2));
    GuessedRows(Counted(), to, &before_);
}

bool RowMap::Edited(qsizetype line, qsizetype oldLines, qsizetype newLines) {
    if (lines_ < 0) return false;  // counted when next asked
    const qsizetype lines = layout_.Buffer().LineCount();
    // A small text grown large (a paste) has its rows guessed from now on: laying out each of
    // a million new lines would take seconds.
    if (width_ != layout_.WrapWidth() || line < 0 || line + oldLines > lines_ ||
        lines_ - oldLines + newLines != lines || (exact_ && layout_.Buffer().Size() > kExactText)) {
        Reset();
        return false;
    }
    if (oneRowEach_) {
        EditedOneRowEach(line, oldLines, newLines);
    } else if (exact_ || line + oldLines <= Counted()) {
        EditedCounted(line, oldLines, newLines);
    } else {
        // Beyond the lines counted, the rows the changed lines had are not known: the lines
        // before them are counted as they are and the rest of the text again, once, and the
        // lines around the edit are counted from then on.
        lines_ = lines;
        before_.resize(static_cast<size_t>(std::min(Counted(), line) + 1));
        CountUpTo(line + newLines);
        total_ = before_.back() + GuessedRows(Counted(), lines);
    }
    lines_ = lines;
    return true;
}

void RowMap::Appended(qsizetype line, qsizetype lineBytes) {
    if (lines_ < 0) return;  // counted when next asked
    // A small text's rows are laid out, not guessed: counted again, once.
    if (width_ != layout_.WrapWidth() || exact_ || lines_ != line + 1) {
        Reset();
        return;
    }
    const qsizetype lines = layout_.Buffer().LineCount();
    // The last line was counted at its old length; it and the lines after it are counted now,
    // and only they.
    const qsizetype oldRows = lineBytes <= layout_.OneRowBytes() ? 1 : GuessedRowsOf(lineBytes);
    const qsizetype rows = GuessedRows(line, lines);
    total_ += rows - oldRows;
    if (oneRowEach_) {
        if (rows != lines - line) {
            oneRowEach_ = false;
            before_.assign(1, 0);
        }
    } else {
        before_.resize(static_cast<size_t>(std::min(Counted(), line) + 1));
    }
    lines_ = lines;
}

void RowMap::EditedOneRowEach(qsizetype line, qsizetype oldLines, qsizetype newLines) {
    qsizetype rows = 0;
    for (qsizetype i = 0; i < newLines; ++i) rows += CountRows(line + i);
    // A line that now takes more rows: the rows before each line are counted from here on.
    total_ += rows - oldLines;
    if (rows == newLines) return;
    oneRowEach_ = false;
    before_.assign(1, 0);
}

void RowMap::EditedCounted(qsizetype line, qsizetype oldLines, qsizetype newLines) {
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
    total_ += delta;
}

qsizetype RowMap::Total() {
    if (!Current()) Build();
    return total_;
}

qsizetype RowMap::RowsBefore(qsizetype line) {
    if (!Current()) Build();
    line = std::clamp<qsizetype>(line, 0, lines_);
    if (oneRowEach_) return line;
    CountUpTo(line);
    return before_[static_cast<size_t>(line)];
}

qsizetype RowMap::LineAt(qsizetype row) {
    if (!Current()) Build();
    if (oneRowEach_) return std::clamp<qsizetype>(row, 0, lines_ - 1);
    // Counted until a line starts past the row, or to the end.
    while (Counted() < lines_ && before_.back() <= row) CountUpTo(Counted() + 1);
    // The last line whose rows start at or before `row`; the end of the text starts no line.
    const auto end = before_.end() - (Counted() == lines_ ? 1 : 0);
    const auto it = std::upper_bound(before_.begin(), end, row);
    return std::max<qsizetype>(0, (it - before_.begin()) - 1);
}

}  // namespace textedit
