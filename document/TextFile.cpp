#include "document/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "document/FileForm.h"
#include "platform/Exception.h"
#include "platform/HugePages.h"
#include "platform/InParts.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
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
    while (from < to) {
        const ssize_t n = ::pread(fd, data + from, static_cast<size_t>(to - from), from);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        from += n;
    }
    return from;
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

}  // namespace

qsizetype MaxDocumentBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    constexpr qsizetype kFloor = qsizetype(64) << 20;
    if (pages <= 0 || pageSize <= 0) return kFloor;
    return std::max(qsizetype(pages) * pageSize / 16, kFloor);
}

QByteArray ReadFileBytes(const QString& path) {
    if (path.isEmpty()) CannotOpen(path);
    const QByteArray native = EncodeFileName(path);
    // Without waiting: opening a pipe would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) CannotOpen(path);
    const UniqueFd closer(fd);
    struct stat st {};
    // Only a regular file has an end to read to: a device such as /dev/zero or a pipe does
    // not, and a folder has no bytes of its own.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) CannotOpen(path);
    if (st.st_size > MaxDocumentBytes()) CannotOpen(path);
    // Another copy of the editor writing the file holds it exclusively.
    const FileLock lock(fd, FileLock::Mode::Shared);
    if (!lock.Locked()) CannotOpen(path);
    QByteArray bytes;
    // One byte more than the size, so the end shows without growing the buffer.
    if (!ReadAll(fd, static_cast<qsizetype>(st.st_size) + 1, bytes)) CannotOpen(path);
    return bytes;
}

DocumentText LoadDocumentFile(const QString& path) {
    try {
        QByteArray bytes = ReadFileBytes(path);
        const TextEncoding::FileEncoding encoding = TextEncoding::DetectEncoding(bytes);
        bytes = TextEncoding::DecodeToBuffer(bytes, encoding);
        LinePoints lines;
        const LineBreakCounts counts = CountLineBreaks(bytes, lines);
        MakeLineBreaksCrLf(bytes, counts);
        return {bytes, MostFrequentLineBreak(counts), encoding, std::move(lines)};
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
