#include "platform/PagedText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Reads up to n bytes at `at`; returns how many (fewer at the file's end), or -1 on an error.
qsizetype ReadAt(int fd, char* dst, qsizetype n, qint64 at) {
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, dst + got, static_cast<size_t>(n - got), at + got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += r;
    }
    return got;
}

// Where a page of the n bytes read (n > kPage when more follow) ends: after the last LF of its
// first kPage bytes, so that each page holds whole lines, else at kPage, never between a CR and
// its LF, so that each page's breaks convert on their own.
qsizetype PageCut(const char* raw, qsizetype n, bool last) {
    if (last) return n;
    const qsizetype window = PagedText::kPage;
    const void* lf = ::memrchr(raw, '\n', static_cast<size_t>(window));
    if (lf) return static_cast<const char*>(lf) - raw + 1;
    qsizetype cut = window;
    if (raw[cut - 1] == '\r' && raw[cut] == '\n') ++cut;
    return cut;
}

}  // namespace

std::shared_ptr<PagedText> PagedText::Open(int fd, qint64 from, Index& index) {
    std::shared_ptr<PagedText> text(new PagedText(fd));
    index.lineStarts.assign(1, 0);
    index.counts = {};
    QByteArray raw(kPage + 1, Qt::Uninitialized);
    QByteArray converted(2 * (kPage + 1), Qt::Uninitialized);
    qint64 at = from;
    qsizetype size = 0;
    for (;;) {
        const qsizetype n = ReadAt(fd, raw.data(), raw.size(), at);
        if (n < 0) return nullptr;
        if (n == 0) break;
        const bool last = n <= kPage;
        const qsizetype cut = PageCut(raw.constData(), n, last);
        const QByteArray page = QByteArray::fromRawData(raw.constData(), cut);
        const LineBreakCounts counts = CountLineBreaks(page);
        index.counts.crLf += counts.crLf;
        index.counts.lf += counts.lf;
        index.counts.cr += counts.cr;
        TLineBreakConverter converter(LineBreak::CrLf);
        const char* const end = converter.Convert(page.constData(), cut, converted.data());
        const char* const begin = converted.constData();
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
             ++p) {
            index.lineStarts.push_back(size + (p + 1 - begin));
        }
        text->pages_.push_back({at, size});
        size += end - begin;
        at += cut;
        if (last) break;
    }
    text->pages_.push_back({at, size});
    text->size_ = size;
    text->slots_.resize(kKept);
    return text;
}

PagedText::~PagedText() { ::close(fd_); }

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

void PagedText::SetOnShortened(std::function<void()> f) {
    const std::lock_guard lock(onShortenedMutex_);
    onShortened_ = std::move(f);
}

void PagedText::NoteShortened() const {
    if (shortened_.exchange(true)) return;
    const std::lock_guard lock(onShortenedMutex_);
    if (onShortened_) onShortened_();
}

size_t PagedText::PageOf(qsizetype pos) const {
    const auto after = std::upper_bound(pages_.begin(), pages_.end() - 1, pos,
                                        [](qsizetype v, const Page& p) { return v < p.at; });
    return static_cast<size_t>(after - pages_.begin()) - 1;
}

QByteArray PagedText::ReadPage(size_t page) const {
    const Page& p = pages_[page];
    const Page& next = pages_[page + 1];
    const auto rawSize = static_cast<qsizetype>(next.file - p.file);
    const qsizetype size = next.at - p.at;
    QByteArray raw(rawSize, Qt::Uninitialized);
    qsizetype n = ReadAt(fd_, raw.data(), rawSize, p.file);
    QByteArray bytes(std::max(size, 2 * rawSize), Qt::Uninitialized);
    if (n < 0) n = 0;
    TLineBreakConverter converter(LineBreak::CrLf);
    const qsizetype written = converter.Convert(raw.constData(), n, bytes.data()) - bytes.data();
    // A file shortened or rewritten since it was opened: what is no longer there reads as NUL,
    // and the text keeps its length, so the editor's positions stay as they were.
    if (n < rawSize || written != size) {
        if (written < size)
            std::memset(bytes.data() + written, 0, static_cast<size_t>(size - written));
        NoteShortened();
    }
    bytes.truncate(size);
    return bytes;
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
    s.bytes = ReadPage(page);
    s.from = pages_[page].at;
    s.page = page;
    s.used = clock_;
    lastSlot_ = static_cast<size_t>(oldest - slots_.begin());
    return {s.bytes.constData() + (pos - s.from), s.bytes.size() - (pos - s.from)};
}

void PagedText::CopyTo(qsizetype pos, qsizetype n, char* dst) const {
    while (n > 0) {
        const size_t page = PageOf(pos);
        const QByteArray bytes = ReadPage(page);
        const qsizetype from = pos - pages_[page].at;
        const qsizetype take = std::min(n, bytes.size() - from);
        std::memcpy(dst, bytes.constData() + from, static_cast<size_t>(take));
        dst += take;
        pos += take;
        n -= take;
    }
}
