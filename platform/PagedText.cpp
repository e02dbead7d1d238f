#include "platform/PagedText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Utf16Transcode.h"
#include "platform/files/ReadAt.h"

namespace {

// The code unit at p of UTF-16 in the given order.
char16_t UnitAt(const char* p, bool bigEndian) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<char16_t>(bigEndian ? u[0] << 8 | u[1] : u[1] << 8 | u[0]);
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// Every text read in pages that is still alive, whoever holds it: a save in place over its
// file must leave each of them reading the old bytes.
struct LiveReadings {
    std::mutex mutex;
    std::vector<std::weak_ptr<const PagedText>> texts;
};

LiveReadings& Readings() {
    static LiveReadings readings;
    return readings;
}

void NoteReading(const std::shared_ptr<const PagedText>& text) {
    LiveReadings& readings = Readings();
    const std::lock_guard lock(readings.mutex);
    std::erase_if(readings.texts, [](const auto& t) { return t.expired(); });
    readings.texts.push_back(text);
}

}  // namespace

// Where a page of the n bytes read (n > kPage when more follow) ends: after the last LF of its
// first kPage bytes, so that each page holds whole lines, else at kPage, never between a CR and
// its LF nor, in UTF-16, inside a unit or a surrogate pair, so that each page converts on its
// own exactly as the whole file would.
qsizetype PagedText::PageCut(const char* raw, qsizetype n, bool last) const {
    if (last) return n;
    const qsizetype window = kPage;
    if (form_ == Form::Bytes) {
        const void* lf = ::memrchr(raw, '\n', static_cast<size_t>(window));
        if (lf) return static_cast<const char*>(lf) - raw + 1;
        qsizetype cut = window;
        if (raw[cut - 1] == '\r' && raw[cut] == '\n') ++cut;
        return cut;
    }
    const bool be = form_ == Form::Utf16Be;
    for (qsizetype at = window - 2; at >= window / 2; at -= 2) {
        if (UnitAt(raw + at, be) == u'\n') return at + 2;
    }
    // A line longer than half a page: cut between two units that belong apart.
    qsizetype cut = window;
    const char16_t before = UnitAt(raw + cut - 2, be);
    if (IsHighSurrogate(before) || (before == u'\r' && UnitAt(raw + cut, be) == u'\n')) cut += 2;
    return cut;
}

qsizetype PagedText::Decode(const char* raw, qsizetype n, char* out,
                            LineBreakCounts* counts) const {
    QByteArray utf8;
    if (form_ != Form::Bytes) {
        utf8 = Utf16Transcode::ToUtf8(raw, n / 2, form_ == Form::Utf16Be);
        raw = utf8.constData();
        n = utf8.size();
    }
    if (counts) *counts = CountLineBreaks(QByteArray::fromRawData(raw, n));
    TLineBreakConverter converter(LineBreak::CrLf);
    return converter.Convert(raw, n, out) - out;
}

std::shared_ptr<PagedText> PagedText::Open(int fd, qint64 from, qint64 to, Form form, Index& index,
                                           qint64 first) {
    std::shared_ptr<PagedText> text(new PagedText(fd, form));
    // A page, and what tells where it may end.
    constexpr qsizetype kLookAhead = 4;
    auto scan = std::make_unique<Scan>();
    scan->at = from;
    scan->to = to;
    scan->raw = QByteArray(kPage + kLookAhead, Qt::Uninitialized);
    scan->converted = QByteArray(MaxText(kPage + kLookAhead), Qt::Uninitialized);
    text->scan_ = std::move(scan);
    text->fileBytes_ = to - from;
    Part part;
    part.points.push_back({});
    index.counts = {};
    const qint64 upTo = first >= to - from ? to : from + first;
    if (!text->ScanPages(upTo, part, index.counts, true)) return nullptr;
    text->Extend(part);
    index.lines = {part.breaks + 1, std::move(part.points)};
    NoteReading(text);
    return text;
}

bool PagedText::ScanPages(qint64 upTo, Part& part, LineBreakCounts& counts, bool absolute) {
    Scan& scan = *scan_;
    const qsizetype base = absolute ? 0 : scan.size;
    const qsizetype baseLines = absolute ? 0 : scan.lines - 1;
    std::vector<LinePoint>& points = part.points;
    const qsizetype linesBefore = scan.lines;
    QByteArray& raw = scan.raw;
    while (scan.at < scan.to && (scan.at < upTo || part.pagesAt.empty())) {
        const auto want = static_cast<qsizetype>(std::min<qint64>(raw.size(), scan.to - scan.at));
        const qsizetype n = ReadAt(fd_, raw.data(), want, scan.at);
        if (n < 0) {
            part.failed = true;
            break;
        }
        if (n == 0) break;
        // Short of a page and what follows it: the file ends within.
        const bool last = n < raw.size();
        const qsizetype cut = PageCut(raw.constData(), n, last);
        LineBreakCounts pageCounts;
        const qsizetype written = Decode(raw.constData(), cut, scan.converted.data(), &pageCounts);
        const char* const begin = scan.converted.constData();
        const char* const end = begin + written;
        counts.crLf += pageCounts.crLf;
        counts.lf += pageCounts.lf;
        counts.cr += pageCounts.cr;
        // A point at each multiple of the spacing: the LFs before it.
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
             ++p) {
            for (const qsizetype at = scan.size + (p - begin); scan.nextPoint <= at;
                 scan.nextPoint += kPointSpacing)
                points.push_back({scan.nextPoint - base, scan.lines - 1 - baseLines});
            ++scan.lines;
        }
        for (; scan.nextPoint < scan.size + written; scan.nextPoint += kPointSpacing)
            points.push_back({scan.nextPoint - base, scan.lines - 1 - baseLines});
        part.pagesAt.push_back(scan.size);
        part.pagesFile.push_back(scan.at);
        scan.size += written;
        scan.at += cut;
        if (last) {
            scan.at = scan.to;
            break;
        }
    }
    if (scan.at >= scan.to || part.failed || part.pagesAt.empty()) part.last = true;
    part.size = scan.size - base;
    part.breaks = scan.lines - linesBefore;
    part.fileEnd = scan.at;
    indexed_.store(scan.at - (scan.to - fileBytes_));
    return !part.failed;
}

PagedText::Part PagedText::IndexMore(qint64 bytes) {
    Part part;
    if (!scan_) {
        part.last = true;
        return part;
    }
    LineBreakCounts counts;
    ScanPages(scan_->at + bytes, part, counts, false);
    return part;
}

void PagedText::Extend(const Part& part) {
    {
        const std::lock_guard lock(pagesMutex_);
        // The last entry is the end of the text, which the part's first page takes the place of.
        if (pages_.empty() || !part.pagesAt.empty()) {
            if (!pages_.empty()) pages_.pop_back();
            for (size_t i = 0; i < part.pagesAt.size(); ++i)
                pages_.push_back({part.pagesFile[i], part.pagesAt[i]});
            size_ += part.size;
            pages_.push_back({part.fileEnd, size_});
        }
    }
    if (slots_.empty()) slots_.resize(kKept);
    // Gone through: its buffers are let go.
    if (part.last) scan_.reset();
}

PagedText::~PagedText() { ::close(fd_); }

bool PagedText::MakeEveryReadingIndependentOf(int fd, const QString& folder) {
    // Held here, not under the lock, so that a text let go meanwhile on another thread (the
    // journal's) is not kept waiting while a file is copied.
    std::vector<std::shared_ptr<const PagedText>> alive;
    {
        LiveReadings& readings = Readings();
        const std::lock_guard lock(readings.mutex);
        for (const auto& t : readings.texts) {
            if (auto text = t.lock()) alive.push_back(std::move(text));
        }
    }
    bool independent = true;
    for (const auto& text : alive) independent = text->MakeIndependentOf(fd, folder) && independent;
    return independent;
}

bool PagedText::MakeIndependentOf(int fd, const QString& folder) const {
    struct stat target {};
    struct stat source {};
    if (::fstat(fd, &target) != 0 || ::fstat(fd_, &source) != 0) return false;
    if (target.st_dev != source.st_dev || target.st_ino != source.st_ino) return true;
    QDir().mkpath(folder);
    // Unnamed from the start: nothing is left behind should the editor end, and no other
    // program can reach it.
    const int copy =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) return false;
    bool copied = true;
    for (loff_t from = 0, to = 0;;) {
        const ssize_t n = ::copy_file_range(fd_, &from, copy, &to, kPage * 64, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) copied = false;
        if (n <= 0) break;
    }
    // Taking the copy's place under the same number, so that reads on other threads go on.
    copied = copied && ::dup3(copy, fd_, O_CLOEXEC) >= 0;
    ::close(copy);
    return copied;
}

void PagedText::SetOnLoss(std::function<void(Loss)> f) {
    const std::lock_guard lock(onLossMutex_);
    onLoss_ = std::move(f);
}

void PagedText::NoteLoss(Loss loss) const {
    std::atomic<bool>& noted = loss == Loss::Shortened ? shortened_ : unreadable_;
    if (noted.exchange(true)) return;
    const std::lock_guard lock(onLossMutex_);
    if (onLoss_) onLoss_(loss);
}

size_t PagedText::PageOf(qsizetype pos) const {
    const auto after = std::upper_bound(pages_.begin(), pages_.end() - 1, pos,
                                        [](qsizetype v, const Page& p) { return v < p.at; });
    return static_cast<size_t>(after - pages_.begin()) - 1;
}

void PagedText::ReadPage(const Page& p, const Page& next, QByteArray& raw,
                         QByteArray& bytes) const {
    const auto rawSize = static_cast<qsizetype>(next.file - p.file);
    const qsizetype size = next.at - p.at;
    // Into the room of the page read before, as a page is read again and again while the text
    // is gone through: fresh room would be cleared by the system for each page.
    raw.resize(rawSize);
    qsizetype n = ReadAt(fd_, raw.data(), rawSize, p.file);
    bytes.resize(std::max(size, MaxText(rawSize)));
    const bool error = n < 0;
    if (error) n = 0;
    if (form_ != Form::Bytes) n -= n % 2;
    const qsizetype written = Decode(raw.constData(), n, bytes.data());
    // A file shortened or rewritten since it was opened: what is no longer there reads as NUL,
    // and the text keeps its length, so the editor's positions stay as they were.
    if (n < rawSize || written != size) {
        if (written < size)
            std::memset(bytes.data() + written, 0, static_cast<size_t>(size - written));
        NoteLoss(error ? Loss::Unreadable : Loss::Shortened);
    }
    bytes.truncate(size);
}

PagedText::Stretch PagedText::Span(qsizetype pos) const {
    ++clock_;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.bytes.isEmpty() && pos >= s.from && pos - s.from < s.bytes.size()) {
            s.used = clock_;
            lastSlot_ = i;
            return {s.bytes.constData() + (pos - s.from), s.bytes.size() - (pos - s.from)};
        }
    }
    const size_t page = PageOf(pos);
    const auto oldest = std::min_element(
        slots_.begin(), slots_.end(), [](const Slot& a, const Slot& b) { return a.used < b.used; });
    Slot& s = *oldest;
    ReadPage(pages_[page], pages_[page + 1], raw_, s.bytes);
    s.from = pages_[page].at;
    s.page = page;
    s.used = clock_;
    lastSlot_ = static_cast<size_t>(oldest - slots_.begin());
    return {s.bytes.constData() + (pos - s.from), s.bytes.size() - (pos - s.from)};
}

void PagedText::CopyTo(qsizetype pos, qsizetype n, char* dst) const {
    QByteArray raw;
    QByteArray bytes;
    while (n > 0) {
        Page p;
        Page next;
        {
            // Pages may be joining the text's end on the thread that reads it.
            const std::lock_guard lock(pagesMutex_);
            const size_t page = PageOf(pos);
            p = pages_[page];
            next = pages_[page + 1];
        }
        ReadPage(p, next, raw, bytes);
        const qsizetype from = pos - p.at;
        const qsizetype take = std::min(n, bytes.size() - from);
        std::memcpy(dst, bytes.constData() + from, static_cast<size_t>(take));
        dst += take;
        pos += take;
        n -= take;
    }
}
