#pragma once

#include <QByteArray>
#include <array>
#include <vector>

#include "platform/LineBreaks.h"

namespace textedit {

class TextBuffer;

// Where the lines of a TextBuffer lie, in a few bytes for every few thousand bytes of text
// rather than eight for every line: a point every kSpacing bytes or so, each the number of
// LFs before it (every break is CR LF, so an LF ends a line), and the rest found by looking
// through the text's bytes from the nearest point, at most about two spacings of them. A few
// line starts found last are remembered, so that walking the lines one after another (rows
// painted, rows counted) costs a line's bytes each, never a look from the point again.
//
// The text is passed to each call and read through its own accessors. An edit is prepared
// (everything that takes memory) before the text changes and applied after it, so that a
// failed allocation leaves the index as it was; applying it costs O(log n + the bytes
// inserted), and the points after the edit move by a shift applied lazily, so typing at one
// place moves no point at all.
class LineIndex {
  public:
    static constexpr qsizetype kSpacing = LinePoint::kSpacing;

    LineIndex();

    // The index of a text from its points, a point at 0, then one at every multiple of kSpacing
    // within the text, as PointsOf makes them; `lines` its number of lines.
    void Reset(qsizetype lines, std::vector<LinePoint> points) noexcept;
    // The points of a text from the starts of all its lines.
    static std::vector<LinePoint> PointsOf(const std::vector<qsizetype>& lineStarts,
                                           qsizetype size);
    // The points of a text whose every break is CR LF and the number of its lines; false,
    // with nothing made, when some break is not CR LF.
    static bool PointsOfCrLfText(const QByteArray& text, std::vector<LinePoint>& points,
                                 qsizetype* lines);

    qsizetype Count() const { return lines_; }
    // The LFs of the bytes, at memory speed: the lines a change of them removes or adds.
    static qsizetype BreaksIn(const QByteArray& bytes);
    // The start of line `line`, 0 <= line < Count().
    qsizetype Start(const TextBuffer& text, qsizetype line) const;
    // The line holding the position: the number of LFs before it.
    qsizetype LineOf(const TextBuffer& text, qsizetype pos) const;
    // Calls visit(context, start, end) for lines [from, to) in order, with where each starts and
    // where its characters end, in one pass over their bytes.
    using LineVisitor = void (*)(void* context, qsizetype start, qsizetype end);
    void ForEachLine(const TextBuffer& text, qsizetype from, qsizetype to, LineVisitor visit,
                     void* context) const;

    // Text with `breaks` LFs joined the text's end, which was at `end`; its points are as
    // PagedText::Part gives them (from the start of what joined).
    void Append(qsizetype end, qsizetype breaks, const std::vector<LinePoint>& points);
    // Room for that many points in all, taken at once for a text that is to grow so far.
    void Reserve(size_t points) { points_.reserve(points); }

    // What an edit changes, found before it is made.
    struct Edit {
        qsizetype pos = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
        qsizetype removedBreaks = 0;
        qsizetype insertedBreaks = 0;
        std::vector<LinePoint> points;  // those of the inserted bytes, where they will stand
    };
    // Replacing [pos, pos + removed) of the text as it is by `bytes`. Takes the room the edit
    // needs; throws std::bad_alloc, leaving the index as it was.
    Edit Prepare(const TextBuffer& text, qsizetype pos, qsizetype removed, const QByteArray& bytes);
    // The same edit once the text holds it. Allocates nothing.
    void Apply(const TextBuffer& text, const Edit& edit) noexcept;

  private:
    // points_[i] with the pending shift of the points from shiftFrom_ on.
    LinePoint PointAt(size_t i) const {
        const LinePoint& p = points_[i];
        if (i < shiftFrom_) return p;
        return {p.pos + shiftPos_, p.line + shiftLine_};
    }
    // The last point at or before pos; the last point before line `line`.
    size_t PointBefore(qsizetype pos) const;
    size_t PointBeforeLine(qsizetype line) const;
    // Moves the boundary of the pending shift to point `i`.
    void SettleShift(size_t i) noexcept;
    // Adds points to the gap after point i while it is wider than two spacings and there is
    // room reserved for them.
    void SplitGap(const TextBuffer& text, size_t i) noexcept;
    void Remember(qsizetype start, qsizetype line) const;

    std::vector<LinePoint> points_;  // by position; points_[0] is position 0
    size_t shiftFrom_ = 0;
    qsizetype shiftPos_ = 0;
    qsizetype shiftLine_ = 0;
    qsizetype lines_ = 1;

    // The point found last: the one looked for next is mostly that one or the next.
    mutable size_t hint_ = 0;
    // Line starts found last, as points; a line of -1 is a free slot.
    static constexpr size_t kRemembered = 4;
    mutable std::array<LinePoint, kRemembered> found_{};
    mutable size_t nextFound_ = 0;
};

}  // namespace textedit
