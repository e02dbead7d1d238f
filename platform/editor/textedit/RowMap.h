#pragma once

#include <QtGlobal>
#include <vector>

namespace textedit {

class TextLayout;

// The rows of every line of a wrapped text, for a vertical scroll bar that counts rows. A line
// short enough to fit one row is one row without being laid out; a longer one is laid out,
// unless the text is large or the line very long: then its rows are guessed from its length,
// and the guess stays until the line changes, so the scroll bar never moves on its own.
//
// The rows before each line are kept for a small text. For a large one only their total is
// counted at first, and the rows before each line are counted as far as the view has gone:
// opening keeps nothing for each line, and a text whose lines each fit one row never does.
class RowMap {
  public:
    explicit RowMap(const TextLayout& layout) : layout_(layout) {}

    // Forgets every line's rows (a new text, font, width or wrap).
    void Reset() {
        before_.clear();
        lines_ = -1;
    }
    // Lines [line, line + oldLines) became [line, line + newLines). False when the rows are
    // to be counted anew, all of them, when next asked.
    bool Edited(qsizetype line, qsizetype oldLines, qsizetype newLines);
    // Text joined the end of the text, whose last line was `line`, `lineBytes` long.
    void Appended(qsizetype line, qsizetype lineBytes);

    qsizetype Total();
    // The rows of the lines before `line`.
    qsizetype RowsBefore(qsizetype line);
    // The rows of `line` as counted here.
    qsizetype RowsOf(qsizetype line) { return RowsBefore(line + 1) - RowsBefore(line); }
    // The line that holds the row with this number, counted from the top of the text.
    qsizetype LineAt(qsizetype row);

    // How many times every line's rows were counted anew: each is a pass over the whole text.
    qsizetype Passes() const { return passes_; }

  private:
    void Build();
    bool Current() const;
    qsizetype CountRows(qsizetype line) const;
    // The rows of the lines [from, to) of a large text, by their guesses; with `before`, the
    // rows before each line after `from` appended to it as well.
    qsizetype GuessedRows(qsizetype from, qsizetype to,
                          std::vector<qsizetype>* before = nullptr) const;
    // Counts the rows before each line up to `line` at least, of a large text.
    void CountUpTo(qsizetype line);
    qsizetype Counted() const { return static_cast<qsizetype>(before_.size()) - 1; }
    // The rows a large text's line of that many bytes is guessed to take.
    qsizetype GuessedRowsOf(qsizetype bytes) const;
    void EditedOneRowEach(qsizetype line, qsizetype oldLines, qsizetype newLines);
    void EditedCounted(qsizetype line, qsizetype oldLines, qsizetype newLines);

    const TextLayout& layout_;
    // before_[l]: the rows of lines [0, l), for every line of a small text and as far as
    // counted of a large one; empty when each line is one row.
    std::vector<qsizetype> before_;
    qsizetype lines_ = -1;  // the lines counted for; -1: not counted
    qsizetype total_ = 0;   // the rows of them all
    bool oneRowEach_ = false;
    qreal width_ = -1;                        // the wrap width the rows were counted at
    bool exact_ = true;                       // long lines laid out rather than guessed
    mutable std::vector<qsizetype> guessed_;  // guessed rows by line length; 0: not yet
    qsizetype passes_ = 0;
};

}  // namespace textedit
