#pragma once

#include <QByteArray>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/PagedText.h"

// A text held as ranges of byte arrays that are never written in place, so it can be kept, and
// read from another thread, while the text it was taken from goes on changing: a copy of it
// costs its list of ranges, not its bytes. A range may also lie in the text of a file too
// large to hold, read a page at a time as the range is gone through.
struct SharedText {
    static constexpr qsizetype kPaged = -1;  // Range::array of a range in `paged`
    struct Range {
        qsizetype array = 0;  // index into arrays, or kPaged
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<QByteArray> arrays;
    std::vector<Range> ranges;
    std::shared_ptr<const PagedText> paged;

    qsizetype Size() const {
        qsizetype n = 0;
        for (const Range& r : ranges) n += r.size;
        return n;
    }
    // Calls f(const char* data, qsizetype size) for each range, in order.
    template <class F>
    void ForEachRange(F&& f) const {
        QByteArray read;
        for (const Range& r : ranges) {
            if (r.array != kPaged) {
                f(arrays[static_cast<size_t>(r.array)].constData() + r.from, r.size);
                continue;
            }
            if (read.isEmpty()) read.resize(PagedText::kPage);
            for (qsizetype done = 0; done < r.size;) {
                const qsizetype n = std::min(r.size - done, read.size());
                paged->CopyTo(r.from + done, n, read.data());
                f(read.constData(), n);
                done += n;
            }
        }
    }
    // The text in one array; for tests and small texts.
    QByteArray Joined() const {
        QByteArray out;
        out.reserve(Size());
        ForEachRange([&out](const char* data, qsizetype size) { out.append(data, size); });
        return out;
    }
    // The whole of one array.
    static SharedText Of(const QByteArray& bytes) {
        SharedText text;
        if (bytes.isEmpty()) return text;
        text.arrays.push_back(bytes);
        text.ranges.push_back({0, 0, bytes.size()});
        return text;
    }
};
