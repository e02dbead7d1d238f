// The buffer's text as other threads keep it (the recovery journal): the arrays that are never
// written in place shared, what was typed copied.
#include "platform/editor/textedit/TextBuffer.h"

#include <algorithm>
#include <vector>

namespace textedit {

SharedText TextBuffer::Shared() const {
    // The loaded text and the large insertions are kept as they are; what was typed is copied,
    // into one array after them.
    qsizetype typed = 0;
    for (const Piece& p : pieces_) {
        if (p.added) typed += p.length;
    }
    QByteArray copies;
    copies.reserve(typed);
    SharedText text;
    text.paged = paged_;
    std::vector<int> kept;             // the blocks in text.arrays, in the same order
    constexpr qsizetype kCopies = -2;  // the index of `copies`, known at the end
    for (const Piece& p : pieces_) {
        qsizetype array = kCopies;
        qsizetype from = copies.size();
        if (InPaged(p)) {
            array = SharedText::kPaged;
            from = p.start;
        } else if (!p.added) {
            auto it = std::find(kept.begin(), kept.end(), p.block);
            if (it == kept.end()) {
                kept.push_back(p.block);
                text.arrays.push_back(Block(p.block));
                it = kept.end() - 1;
            }
            array = it - kept.begin();
            from = p.start;
        } else {
            copies.append(PieceData(p), p.length);
        }
        SharedText::Range* last = text.ranges.empty() ? nullptr : &text.ranges.back();
        if (last && last->array == array && last->from + last->size == from)
            last->size += p.length;
        else
            text.ranges.push_back({array, from, p.length});
    }
    if (!copies.isEmpty()) {
        for (SharedText::Range& r : text.ranges) {
            if (r.array == kCopies) r.array = static_cast<qsizetype>(text.arrays.size());
        }
        text.arrays.push_back(copies);
    }
    return text;
}

}  // namespace textedit
