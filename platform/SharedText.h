#pragma once

#include <QByteArray>
#include <vector>

// A text held as ranges of byte arrays that are never written in place, so it can be kept, and
// read from another thread, while the text it was taken from goes on changing: a copy of it
// costs its list of ranges, not its bytes.
struct SharedText {
    struct Range {
        qsizetype array = 0;  // index into arrays
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<QByteArray> arrays;
    std::vector<Range> ranges;

    qsizetype Size() const {
        qsizetype n = 0;
        for (const Range& r : ranges) n += r.size;
        return n;
    }
    // Calls f(const char* data, qsizetype size) for each range, in order.
    template <class F>
    void ForEachRange(F&& f) const {
        for (const Range& r : ranges)
            f(arrays[static_cast<size_t>(r.array)].constData() + r.from, r.size);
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
