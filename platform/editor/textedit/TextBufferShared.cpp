// The buffer's text as others keep it (the recovery journal on its thread, a copy for the
// clipboard): the arrays that are never written in place shared, what was typed copied.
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

QByteArray TextBuffer::ReadShared(qsizetype pos, qsizetype length) const {
    pos = std::clamp<qsizetype>(pos, 0, size_);
    length = std::clamp<qsizetype>(length, 0, size_ - pos);
    if (length == 0) return {};
    const Piece& p = pieces_[PieceIndexOf(pos)];
    if (p.added || InPaged(p) || pos + length > p.at + p.length) return Read(pos, length);
    QByteArray& block = p.block == 0 ? original_ : blocks_[static_cast<size_t>(p.block - 1)];
    if (length < block.size() / 4) return Read(pos, length);
    const qsizetype start = p.start + pos - p.at;
    if (start == 0 && length == block.size()) return block;
    QByteArray::DataPointer stretch = block.data_ptr();  // one more owner of the block
    if (!stretch.d_ptr()) return Read(pos, length);      // raw data, owned by no one here
    stretch.ptr += start;
    stretch.size = length;
    return QByteArray(std::move(stretch));
}

KeptText TextBuffer::Keep(qsizetype pos, qsizetype length) const {
    pos = std::clamp<qsizetype>(pos, 0, size_);
    length = std::clamp<qsizetype>(length, 0, size_ - pos);
    KeptText kept;
    if (!paged_) {
        kept.AddBytes(ReadShared(pos, length));
        return kept;
    }
    while (length > 0) {
        const Piece& p = pieces_[PieceIndexOf(pos)];
        const qsizetype n = std::min(length, p.length - (pos - p.at));
        if (InPaged(p))
            kept.AddPaged(paged_, p.start + pos - p.at, n);
        else
            kept.AddBytes(ReadShared(pos, n));
        pos += n;
        length -= n;
    }
    return kept;
}

}  // namespace textedit
