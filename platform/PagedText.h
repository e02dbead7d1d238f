#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/LineBreaks.h"

// The text of a file too large to hold in memory, in the editor's buffer form (its bytes as
// they are, or UTF-16 made UTF-8; every line break made CR LF), read from the file a page at a
// time as it is needed, the last few pages kept. The file stays open: a save that puts a new
// file in its place leaves this text readable. Another program shortening the file makes the
// bytes it took read as NUL, and that is reported once.
//
// Opening goes through the file's start only; the rest is gone through a part at a time
// (IndexMore, on a thread of its own) and each part joins the text at its end (Extend), so the
// first screen shows before a file of many gigabytes has been read to its end.
class PagedText {
  public:
    // What one pass over the file finds besides the pages.
    struct Index {
        LinePoints lines;  // as the editor's line index takes them
        LineBreakCounts counts;
    };
    // Twice as far apart as for a text read whole: a file of many gigabytes keeps its index in
    // 2 MiB a GiB, and finding a line looks through at most a few pages' worth of 8 KiB.
    static constexpr qsizetype kPointSpacing = 2 * LinePoint::kSpacing;

    // How the file's bytes are the text's.
    enum class Form { Bytes, Utf16Le, Utf16Be };

    // Reads [from, to) of the open file `fd` (after a byte-order mark, before an odd last byte
    // of UTF-16) once, cutting it into pages and counting its lines, up to `first` bytes of it
    // (whole pages) or all of it: the index of that much in `index`. Takes `fd` (closing it
    // when done with). Null on a read error; throws std::bad_alloc when the index does not fit.
    static std::shared_ptr<PagedText> Open(int fd, qint64 from, qint64 to, Form form, Index& index,
                                           qint64 first = std::numeric_limits<qint64>::max());

    // Whether the file has been gone through to its end, and how many of its bytes have.
    bool Complete() const { return !scan_; }
    qint64 FileBytes() const { return fileBytes_; }
    qint64 FileBytesIndexed() const { return indexed_.load(); }

    // What going through more of the file found: pages that follow the text's end.
    struct Part {
        qsizetype size = 0;             // the bytes of text they add
        std::vector<LinePoint> points;  // in the part: where from its start, LFs before there
        qsizetype breaks = 0;           // its LFs
        bool last = false;              // the file's end is reached
        bool failed = false;            // a read failed: the text ends where it was read to
      private:
        friend class PagedText;
        std::vector<qsizetype> pagesAt;  // where each page begins in the text
        std::vector<qint64> pagesFile;   // and in the file
        qint64 fileEnd = 0;
    };
    // Goes through about `bytes` more of the file (whole pages). On one thread at a time, any
    // thread, while the text is read on another; the parts go to Extend in the order made.
    Part IndexMore(qint64 bytes);
    // The part's pages become the end of the text. On the thread that reads the text (Span).
    void Extend(const Part& part);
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

    // For a save about to write over the file `fd` in place: every text still read from that
    // very file (the document's, and any earlier reading of it that a copy on the clipboard or
    // the recovery journal still holds) copies it to a file of its own in `folder`, which no
    // other program can open, and reads from the copy from then on. False when a copy cannot
    // be made.
    static bool MakeEveryReadingIndependentOf(int fd, const QString& folder);

    // What a read of a page found missing: the file shorter than it was, or a read error
    // (a disk or a share gone away). Either way the bytes not read are NUL in the text.
    enum class Loss { Shortened, Unreadable };
    // Whether a read found the file shorter than it was.
    bool Shortened() const { return shortened_.load(); }
    // Whether a read found bytes missing, of either kind.
    bool Lost() const { return shortened_.load() || unreadable_.load(); }
    // Runs once for each kind of loss, on the thread that read, when a read first finds it.
    void SetOnLoss(std::function<void(Loss)> f);

    static constexpr qsizetype kPage = qsizetype(1) << 20;  // bytes of the file a page
    static constexpr size_t kKept = 16;

  private:
    struct Page {
        qint64 file = 0;   // where the page starts in the file
        qsizetype at = 0;  // and in the text
    };
    struct Slot {
        qsizetype from = 0;  // where its bytes start in the text
        QByteArray bytes;
        size_t page = 0;
        quint64 used = 0;
    };

    // Where going through the file stands: used only by the one thread that does.
    struct Scan {
        qint64 at = 0;  // the file's next byte to go through
        qint64 to = 0;
        qsizetype size = 0;                   // the text's bytes before it
        qsizetype lines = 1;                  // and lines
        qsizetype nextPoint = kPointSpacing;  // where the next point of the index stands
        QByteArray raw;
        QByteArray converted;
    };

    PagedText(int fd, Form form) : fd_(fd), form_(form) {}
    // Goes through the file from where the scan stands to `upTo` at least, into the part; the
    // part's points are the text's own when `absolute`. False on a read error.
    bool ScanPages(qint64 upTo, Part& part, LineBreakCounts& counts, bool absolute);
    // Where the page that starts at `raw` (n bytes read; more follow when not `last`) ends.
    qsizetype PageCut(const char* raw, qsizetype n, bool last) const;
    // The text of a page's n bytes, every break CR LF, written to out (room for MaxText(n));
    // the page's breaks by kind in *counts.
    qsizetype Decode(const char* raw, qsizetype n, char* out,
                     LineBreakCounts* counts = nullptr) const;
    static qsizetype MaxText(qsizetype n) { return 2 * n; }
    size_t PageOf(qsizetype pos) const;
    // The bytes of the page p (the next page: `next`) in buffer form, exactly as long as the
    // index says. Into `bytes`, by way of `raw`, both reused.
    void ReadPage(const Page& p, const Page& next, QByteArray& raw, QByteArray& bytes) const;
    void NoteLoss(Loss loss) const;
    // Reads from a copy of the file from then on, when `fd` is the file it reads from.
    bool MakeIndependentOf(int fd, const QString& folder) const;

    int fd_;
    Form form_;
    std::vector<Page> pages_;  // and one past the last: the file's end and the text's size
    // Held by Extend and by reads on other threads (CopyTo) while they look up pages_.
    mutable std::mutex pagesMutex_;
    qsizetype size_ = 0;
    std::unique_ptr<Scan> scan_;  // while the file is not gone through to its end
    qint64 fileBytes_ = 0;
    std::atomic<qint64> indexed_{0};
    mutable std::vector<Slot> slots_;
    mutable size_t lastSlot_ = 0;
    mutable QByteArray raw_;  // the file's bytes of the page read last by Span
    mutable quint64 clock_ = 0;
    mutable std::atomic<bool> shortened_{false};
    mutable std::atomic<bool> unreadable_{false};
    mutable std::mutex onLossMutex_;
    std::function<void(Loss)> onLoss_;
};
