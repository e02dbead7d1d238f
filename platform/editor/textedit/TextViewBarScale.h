#pragma once

#include <QtGlobal>
#include <algorithm>
#include <climits>

namespace textedit {

// A scroll bar's range, which is an int, over a range of rows (or pixels) that may not fit
// one. While it fits, a step of the bar is one row; beyond it each step is `Step()` rows, and
// the bar's ends stay the range's ends: its top the first row, its bottom the last.
class BarScale {
  public:
    // The range [0, maximum].
    void SetMaximum(qsizetype maximum) {
        maximum_ = std::max<qsizetype>(0, maximum);
        constexpr qsizetype kLimit = INT_MAX;
        step_ = maximum_ <= kLimit ? 1 : (maximum_ - 1) / kLimit + 1;
        bar_ = static_cast<int>(maximum_ == 0 ? 0 : (maximum_ - 1) / step_ + 1);
    }
    qsizetype Maximum() const { return maximum_; }
    qsizetype Step() const { return step_; }
    int BarMaximum() const { return bar_; }

    // The bar's value for a row: the step that holds it; the bar's end for the last row.
    int BarValue(qsizetype value) const {
        if (value >= maximum_) return bar_;
        return static_cast<int>(std::max<qsizetype>(0, value) / step_);
    }
    // The row a value of the bar stands for: the first of its step; the last at the bar's end.
    qsizetype ValueAt(int bar) const {
        if (bar >= bar_) return maximum_;
        return std::max(0, bar) * step_;
    }
    // So many rows (a page) as steps of the bar; one at least, unless there are none.
    int Steps(qsizetype rows) const {
        if (rows <= 0) return 0;
        return static_cast<int>(std::clamp<qsizetype>(rows / step_, 1, INT_MAX));
    }

  private:
    qsizetype maximum_ = 0;
    qsizetype step_ = 1;
    int bar_ = 0;
};

}  // namespace textedit
