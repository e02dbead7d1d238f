#include "document/TextFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "document/FileForm.h"
#include "platform/Exception.h"
#include "platform/HugePages.h"
#include "platform/InParts.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/ReadAt.h"
#include "platform/files/UniqueFd.h"

namespace {

constexpr qsizetype kReadChunk = 1 << 20;
// A break a line of at least this many bytes on average fits the room read into.
constexpr qsizetype kBreakRoom = 8;
// A file larger than this is read in parts on threads.
constexpr qsizetype kPartedRead = qsizetype(16) << 20;
constexpr qsizetype kReadParts = 4;

[[noreturn]] void CannotOpen(const QString& path) {
    throw EFOpenError(QStringLiteral("Cannot open file ") + path);
}

[[noreturn]] void CannotCreate(const QString& path) {
    throw EFCreateError(QStringLiteral("Cannot create file ") + path);
}

[[noreturn]] void FailedToSave() { throw EOutOfResources(QStringLiteral("Failed to Save Stream")); }

// Reads [from, to) of the file to data + from; returns where the bytes read end, short of `to`
// where the file ends, or -1 on a read error.
qsizetype ReadRange(int fd, char* data, qsizetype from, qsizetype to) {
    if (from >= to) return from;
    const qsizetype n = ReadAt(fd, data + from, to - from, from);
    return n < 0 ? -1 : from + n;
}

// Reads the first `size` bytes of the file to data in parts, each on a thread of its own: the
// fresh pages they fill are then cleared and filled on several processors at once, which
// makes reading a large file several times faster. Returns how many bytes from the start were
// read (fewer when the file was shortened meanwhile), or -1 on a read error.
qsizetype ReadInParts(int fd, char* data, qsizetype size) {
    std::array<qsizetype, kReadParts> ends{};
    const auto partEnd = [size](size_t i) { return size * static_cast<qsizetype>(i) / kReadParts; };
    const auto readPart = [&](size_t i) {
        ends[i] = ReadRange(fd, data, partEnd(i), partEnd(i + 1));
    };
    RunInParts<kReadParts>(readPart);
    qsizetype filled = 0;
    for (size_t i = 0; i < kReadParts; ++i) {
        if (ends[i] < 0) return -1;
        filled = ends[i];
        if (filled < partEnd(i + 1)) break;  // the file ends here now
    }
    return filled;
}

// Reads to the end; false on a read error. `sizeHint` is one more than the file's size.
bool ReadAll(int fd, qsizetype sizeHint, QByteArray& out) {
    // Room for the breaks to grow into when they are made CR LF, taken only where written: a
    // larger block later would be a copy of the whole text, as its huge pages keep the system
    // from extending it in place.
    try {
        if (sizeHint > 0) out.reserve(sizeHint + sizeHint / kBreakRoom);
    } catch (const std::bad_alloc&) {
        // Under a tight limit on memory: the breaks then grow the block as it is read.
    }
    out.resize(sizeHint > 0 ? sizeHint : kReadChunk);
    // Advised before the read touches it: a large file then faults in far fewer pages.
    PreferHugePages(out.data(), out.size());
    qsizetype filled = 0;
    if (sizeHint > kPartedRead) {
        filled = ReadInParts(fd, out.data(), sizeHint - 1);
        if (filled < 0) return false;
    }
    // The rest, and what was written to the file while it was read, to its end.
    for (;;) {
        if (filled == out.size()) out.resize(out.size() + kReadChunk);
        const qsizetype end = ReadRange(fd, out.data(), filled, out.size());
        if (end < 0) return false;
        if (end == filled) break;
        filled = end;
    }
    out.resize(filled);
    return true;
}

// The file open for reading, under a shared advisory lock: other readers are welcome, a writer
// holding the file is not.
struct OpenedFile {
    explicit OpenedFile(int fd) : closer(fd), lock(fd, FileLock::Mode::Shared) {}
    int Fd() const { return closer.get(); }
    UniqueFd closer;
    FileLock lock;
    qint64 size = 0;
};

std::unique_ptr<OpenedFile> OpenForReading(const QString& path) {
    if (path.isEmpty()) CannotOpen(path);
    const QByteArray native = EncodeFileName(path);
    // Without waiting: opening a pipe would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) CannotOpen(path);
    struct stat st {};
    // Only a regular file has an end to read to: a device such as /dev/zero or a pipe does
    // not, and a folder has no bytes of its own.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        CannotOpen(path);
    }
    // Another copy of the editor writing the file holds it exclusively.
    auto file = std::make_unique<OpenedFile>(fd);
    if (!file->lock.Locked()) CannotOpen(path);
    file->size = st.st_size;
    return file;
}

QByteArray ReadOpenedFile(const QString& path, const OpenedFile& file) {
    QByteArray bytes;
    // One byte more than the size, so the end shows without growing the buffer.
    if (!ReadAll(file.Fd(), static_cast<qsizetype>(file.size) + 1, bytes)) CannotOpen(path);
    return bytes;
}

// How much of the file's start tells its encoding when the file is read in pages.
constexpr qsizetype kPagedEncodingSample = qsizetype(16) << 20;
// How much of it is gone through before the file shows, its style of break told from it; the
// rest follows in the background (TRichEdit).
constexpr qint64 kPagedFirstPart = qint64(32) << 20;

// A file too large to hold, read in pages: its encoding and its style of break told from its
// start, where a stray byte later on only changes how that byte shows, never what is saved.
DocumentText LoadPagedDocument(const QString& path, const OpenedFile& file) {
    // More than the editor's text can hold: refused before it is read.
    if (file.size > textedit::TextBuffer::kDefaultCapacity) CannotOpen(path);
    QByteArray sample(kPagedEncodingSample, Qt::Uninitialized);
    const qsizetype n = ReadRange(file.Fd(), sample.data(), 0, sample.size());
    if (n < 0) CannotOpen(path);
    sample.truncate(n);
    // Cut after a break, so the sample does not end inside a character.
    const qsizetype lastBreak = sample.lastIndexOf('\n');
    if (n == kPagedEncodingSample && lastBreak > 0) sample.truncate(lastBreak + 1);
    DocumentText document;
    document.encoding = TextEncoding::DetectEncoding(sample);
    using TextEncoding::Encoding;
    qint64 from = document.encoding.byteOrderMark ? 3 : 0;
    qint64 to = file.size;
    PagedText::Form form = PagedText::Form::Bytes;
    const Encoding e = document.encoding.encoding;
    if (e == Encoding::Utf16Le || e == Encoding::Utf16Be) {
        form = e == Encoding::Utf16Le ? PagedText::Form::Utf16Le : PagedText::Form::Utf16Be;
        from = 2;
        // The odd last byte is the file's, not the sample's: kept to be written back.
        document.encoding.oddByte.clear();
        if ((to - from) % 2 != 0) {
            --to;
            char odd = 0;
            if (::pread(file.Fd(), &odd, 1, to) != 1) CannotOpen(path);
            document.encoding.oddByte = QByteArray(1, odd);
        }
    }
    const int fd = ::fcntl(file.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) CannotOpen(path);
    PagedText::Index index;
    document.paged = PagedText::Open(fd, from, to, form, index, kPagedFirstPart);
    if (!document.paged) CannotOpen(path);
    document.lineBreak = MostFrequentLineBreak(index.counts);
    document.lines = std::move(index.lines);
    return document;
}

}  // namespace

qsizetype MaxDocumentBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    constexpr qsizetype kFloor = qsizetype(64) << 20;
    // Beyond this a file shows sooner read in pages, its first screen at once and the rest in
    // the background, than read whole first; and it takes a few MiB rather than its size.
    constexpr qsizetype kCeiling = qsizetype(256) << 20;
    if (pages <= 0 || pageSize <= 0) return kFloor;
    qsizetype most = std::clamp(qsizetype(pages) * pageSize / 16, kFloor, kCeiling);
    // Under a limit on the process's address space, a file read whole must fit it some times
    // over: the text, its line index, the room a large edit takes.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        most = std::min(most, static_cast<qsizetype>(limit.rlim_cur / 8));
    return most;
}

QByteArray ReadFileBytes(const QString& path) {
    const std::unique_ptr<OpenedFile> file = OpenForReading(path);
    if (file->size > MaxDocumentBytes()) CannotOpen(path);
    return ReadOpenedFile(path, *file);
}

DocumentText LoadDocumentFile(const QString& path) {
    try {
        const std::unique_ptr<OpenedFile> file = OpenForReading(path);
        if (file->size > MaxDocumentBytes()) return LoadPagedDocument(path, *file);
        QByteArray bytes = ReadOpenedFile(path, *file);
        const TextEncoding::FileEncoding encoding = TextEncoding::DetectEncoding(bytes);
        bytes = TextEncoding::DecodeToBuffer(std::move(bytes), encoding);
        LinePoints lines;
        const LineBreakCounts counts = CountLineBreaks(bytes, lines);
        MakeLineBreaksCrLf(bytes, counts);
        return {bytes, MostFrequentLineBreak(counts), encoding, std::move(lines), nullptr};
    } catch (const std::bad_alloc&) {
        // Too big to hold: refused like any file that cannot be read, and nothing is lost.
        CannotOpen(path);
    }
}

QByteArray LoadTextFile(const QString& path) { return LoadDocumentFile(path).text; }

DocumentText LoadAboutText(const QString& path) {
    DocumentText document = LoadDocumentFile(path);
    const qsizetype nul = document.text.indexOf('\0');
    if (nul >= 0) {
        document.text.truncate(nul);
        document.lines = {};  // found for the whole file
    }
    return document;
}

namespace {

void SaveContent(const QString& path, const TContentSource& content) {
    if (path.isEmpty()) CannotCreate(path);
    switch (WriteFileContent(EncodeFileName(path), content)) {
        case ReplaceResult::Done:
            return;
        case ReplaceResult::CannotCreate:
            CannotCreate(path);
        case ReplaceResult::WriteFailed:
        case ReplaceResult::CannotKeep:
            FailedToSave();
    }
}

void SaveForm(const QString& path, const TextSpans& text, LineBreak lineBreak,
              const TextEncoding::FileEncoding& encoding, bool crLfOnly) {
    std::optional<TFileForm> form;
    try {
        form.emplace(text, lineBreak, encoding, crLfOnly);
    } catch (const std::bad_alloc&) {
        // No memory to convert in: nothing has been written yet.
        FailedToSave();
    }
    SaveContent(path, *form);
}

}  // namespace

void SaveTextFile(const QString& path, const QByteArray& text) {
    SaveContent(path, TBytesSource(text));
}

void SaveDocumentFile(const QString& path, const QByteArray& text, LineBreak lineBreak,
                      const TextEncoding::FileEncoding& encoding) {
    const TextSpans whole = [&text](const TextSpanVisitor& visit) {
        visit(text.constData(), text.size());
    };
    SaveForm(path, whole, lineBreak, encoding, false);
}

void SaveDocumentFile(const QString& path, const TextSpans& text, LineBreak lineBreak,
                      const TextEncoding::FileEncoding& encoding) {
    SaveForm(path, text, lineBreak, encoding, true);
}
