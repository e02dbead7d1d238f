#pragma once

#include <QtGlobal>
#include <vector>

namespace textedit {

class TextLayout;

// The rows of every line of a wrapped text, for a vertical scroll bar that counts rows. A line
// short enough to fit one row is one row without being laid out; a longer one is laid out,
// unless the text is large or the line very long: then its rows are guessed from its length,
// and the guess stays until the line changes, so the scroll bar never moves on its own.
class RowMap {
  public:
    explicit RowMap(const TextLayout& layout) : layout_(layout) {}

    // Forgets every line's rows (a new text, font, width or wrap).
    void Reset() {
        before_.clear();
        oneRowLines_ = -1;
    }
    // Lines [line, line + oldLines) became [line, line + newLines).
    void Edited(qsizetype line, qsizetype oldLines, qsizetype newLines);

    qsizetype Total();
    // The rows of the lines before `line`.
    qsizetype RowsBefore(qsizetype line);
    // The rows of `line` as counted here.
    qsizetype RowsOf(qsizetype line) { return RowsBefore(line + 1) - RowsBefore(line); }
    // The line that holds the row with this number, counted from the top of the text.
    qsizetype LineAt(qsizetype row);

  private:
    void Build();
    // Whether every line of a large text is guessed to fit one row, as the lines of most files
    // are: then a line's number is its row's, and nothing is kept for each line.
    bool EveryLineOneRow() const;
    void EditedOneRowEach(qsizetype line, qsizetype oldLines, qsizetype newLines);
    bool Current() const;
    qsizetype CountRows(qsizetype line) const;

    const TextLayout& layout_;
    std::vector<qsizetype> before_;  // before_[l]: the rows of lines [0, l); empty: not built
    qsizetype oneRowLines_ = -1;     // the lines, when each is one row and before_ is empty
    qreal width_ = -1;               // the wrap width the rows were counted at
    bool exact_ = true;              // long lines laid out rather than guessed
};

}  // namespace textedit
