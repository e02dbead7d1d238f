#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/LineBreaks.h"

// The text of a file too large to hold in memory, in the editor's buffer form (its bytes as
// they are, or UTF-16 made UTF-8; every line break made CR LF), read from the file a page at a
// time as it is needed,
// the last few pages kept. The file stays open: a save that puts a new file in its place leaves
// this text readable. Another program shortening the file makes the bytes it took read as NUL,
// and that is reported once.
class PagedText {
  public:
    // What one pass over the file finds besides the pages.
    struct Index {
        LinePoints lines;  // as the editor's line index takes them
        LineBreakCounts counts;
    };
    static constexpr qsizetype kPointSpacing = LinePoint::kSpacing;

    // How the file's bytes are the text's.
    enum class Form { Bytes, Utf16Le, Utf16Be };

    // Reads [from, to) of the open file `fd` (after a byte-order mark, before an odd last byte
    // of UTF-16) once, cutting it into pages and counting its lines. Takes `fd` (closing it
    // when done with). Null on a read error; throws std::bad_alloc when the index does not fit.
    static std::shared_ptr<PagedText> Open(int fd, qint64 from, qint64 to, Form form, Index& index);
    ~PagedText();
    PagedText(const PagedText&) = delete;
    PagedText& operator=(const PagedText&) = delete;

    qsizetype Size() const { return size_; }
    char At(qsizetype pos) const {
        const Slot& s = slots_[lastSlot_];
        if (static_cast<size_t>(pos - s.from) < static_cast<size_t>(s.bytes.size()))
            return s.bytes.constData()[pos - s.from];
        return *Span(pos).data;
    }
    struct Stretch {
        const char* data;
        qsizetype size;
    };
    // The text from pos, 0 <= pos < Size(), to the end of its page, read in when it is not
    // kept: valid until kKept other pages have been read in since.
    Stretch Span(qsizetype pos) const;
    // Copies [pos, pos + n) to dst without the kept pages, so from any thread.
    void CopyTo(qsizetype pos, qsizetype n, char* dst) const;

    // When `fd` is the very file this text is read from, copies the file to a file of its own
    // in `folder`, which no other program can open, and reads from the copy from then on: for
    // a save about to write over the file in place. False when the copy cannot be made.
    bool MakeIndependentOf(int fd, const QString& folder) const;

    // Whether a read found the file shorter than it was.
    bool Shortened() const { return shortened_.load(); }
    // Runs once, on the thread that read, when a read first finds the file shorter.
    void SetOnShortened(std::function<void()> f);

    static constexpr qsizetype kPage = qsizetype(1) << 20;  // bytes of the file a page
    static constexpr size_t kKept = 16;

  private:
    struct Page {
        qint64 file;   // where the page starts in the file
        qsizetype at;  // and in the text
    };
    struct Slot {
        qsizetype from = 0;  // where its bytes start in the text
        QByteArray bytes;
        size_t page = 0;
        quint64 used = 0;
    };

    PagedText(int fd, Form form) : fd_(fd), form_(form) {}
    // Where the page that starts at `raw` (n bytes read; more follow when not `last`) ends.
    qsizetype PageCut(const char* raw, qsizetype n, bool last) const;
    // The text of a page's n bytes, every break CR LF, written to out (room for MaxText(n));
    // the page's breaks by kind in *counts.
    qsizetype Decode(const char* raw, qsizetype n, char* out,
                     LineBreakCounts* counts = nullptr) const;
    static qsizetype MaxText(qsizetype n) { return 2 * n; }
    size_t PageOf(qsizetype pos) const;
    // The page's bytes in buffer form, exactly as long as the index says.
    // Into `bytes`, by way of `raw`, both reused.
    void ReadPage(size_t page, QByteArray& raw, QByteArray& bytes) const;
    void NoteShortened() const;

    int fd_;
    Form form_;
    std::vector<Page> pages_;  // and one past the last: the file's end and the text's size
    qsizetype size_ = 0;
    mutable std::vector<Slot> slots_;
    mutable size_t lastSlot_ = 0;
    mutable QByteArray raw_;  // the file's bytes of the page read last by Span
    mutable quint64 clock_ = 0;
    mutable std::atomic<bool> shortened_{false};
    mutable std::mutex onShortenedMutex_;
    std::function<void()> onShortened_;
};
