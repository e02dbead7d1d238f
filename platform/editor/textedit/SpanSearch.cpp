// The search of a text given a span at a time, as the editor's buffer holds it: small spans
// held and searched together, a match across two spans found where they meet.
#include <algorithm>
#include <utility>

#include "platform/editor/textedit/ByteSearch.h"

namespace textedit {

namespace {

// Spans up to this size are held and searched together with their neighbours; the held
// bytes are searched once they reach the second size.
constexpr qsizetype kSmallSpan = 4096;
constexpr qsizetype kHeldSearch = qsizetype{64} * 1024;

}  // namespace

SpanSearch::SpanSearch(const BytePattern& pattern, qsizetype from, Accept accept, More more)
    : pattern_(pattern),
      accept_(std::move(accept)),
      more_(std::move(more)),
      pos_(from),
      heldPos_(from),
      resume_(from) {}

bool SpanSearch::Search(const char* data, qsizetype size, qsizetype base, qsizetype limit) {
    for (qsizetype from = std::max<qsizetype>(0, resume_ - base); from < limit;) {
        const ByteMatch m = pattern_.FindIn(data, size, from, limit);
        if (!m.Found()) return false;
        if (accept_ && !accept_(base + m.start, base + m.end)) {
            from = m.start + 1;
            continue;
        }
        const ByteMatch found{base + m.start, base + m.end};
        if (!more_ || !more_(found)) {
            match_ = found;
            over_ = true;
            return true;
        }
        resume_ = found.end;
        from = m.end;
    }
    return false;
}

void SpanSearch::SearchHeld(bool last) {
    // A match starting within `keep` bytes of the end may go on into bytes not seen yet.
    const qsizetype keep = pattern_.MaxLength() - 1;
    const qsizetype settled = last ? held_.size() : held_.size() - keep;
    if (settled <= 0) return;
    if (Search(held_.constData(), held_.size(), heldPos_, settled) || last) return;
    held_.remove(0, settled);
    heldPos_ += settled;
}

bool SpanSearch::Feed(const char* data, qsizetype size) {
    if (over_) return false;
    const qsizetype keep = pattern_.MaxLength() - 1;
    if (held_.isEmpty()) heldPos_ = pos_;
    if (size <= std::max(kSmallSpan, keep)) {
        held_.append(data, size);
        pos_ += size;
        if (held_.size() >= kHeldSearch) SearchHeld(false);
        return !over_;
    }
    if (!held_.isEmpty()) {
        // The matches that start in the held bytes: the span's first bytes finish them.
        const qsizetype heldSize = held_.size();
        held_.append(data, keep);
        const bool over = Search(held_.constData(), held_.size(), heldPos_, heldSize);
        held_.clear();
        if (over) return false;
    }
    if (Search(data, size, pos_, size - keep)) return false;
    held_ = QByteArray(data + size - keep, keep);
    heldPos_ = pos_ + size - keep;
    pos_ += size;
    return true;
}

ByteMatch SpanSearch::Finish() {
    if (!over_ && !held_.isEmpty()) SearchHeld(true);
    return match_;
}

}  // namespace textedit
