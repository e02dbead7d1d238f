#include "document/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileLock.h"
#include "platform/files/UniqueFd.h"

namespace {

constexpr qsizetype kReadChunk = 1 << 20;

[[noreturn]] void CannotOpen(const QString& path) {
    throw EFOpenError(QStringLiteral("Cannot open file ") + path);
}

[[noreturn]] void CannotCreate(const QString& path) {
    throw EFCreateError(QStringLiteral("Cannot create file ") + path);
}

[[noreturn]] void FailedToSave() { throw EOutOfResources(QStringLiteral("Failed to Save Stream")); }

// Reads to the end; false on a read error.
bool ReadAll(int fd, qsizetype sizeHint, QByteArray& out) {
    out.resize(sizeHint > 0 ? sizeHint : kReadChunk);
    qsizetype filled = 0;
    for (;;) {
        if (filled == out.size()) out.resize(out.size() + kReadChunk);
        const ssize_t n = ::read(fd, out.data() + filled, static_cast<size_t>(out.size() - filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        filled += n;
    }
    out.resize(filled);
    return true;
}

// The first c in [from, end), or end.
const char* Find(const char* from, const char* end, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

QByteArray NormalizeLineBreaks(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // A break is lone when it is an LF without a CR before it or a CR without an LF after it;
    // each needs one byte more. memchr keeps both passes at memory speed.
    qsizetype lone = 0;
    for (const char* p = begin; (p = Find(p, end, '\n')) != end; ++p) {
        if (p == begin || p[-1] != '\r') ++lone;
    }
    for (const char* p = begin; (p = Find(p, end, '\r')) != end; ++p) {
        if (p + 1 == end || p[1] != '\n') ++lone;
    }
    if (lone == 0) return bytes;

    QByteArray out(bytes.size() + lone, Qt::Uninitialized);
    char* dst = out.data();
    const char* nextCr = Find(begin, end, '\r');
    const char* nextLf = Find(begin, end, '\n');
    const char* p = begin;
    while (p != end) {
        const char* brk = std::min(nextCr, nextLf);
        std::memcpy(dst, p, static_cast<size_t>(brk - p));
        dst += brk - p;
        if (brk == end) break;
        *dst++ = '\r';
        *dst++ = '\n';
        p = brk + 1;
        if (*brk == '\r' && p != end && *p == '\n') ++p;  // CR LF counts once
        if (nextCr < p) nextCr = Find(p, end, '\r');
        if (nextLf < p) nextLf = Find(p, end, '\n');
    }
    return out;
}

qsizetype MaxDocumentBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    constexpr qsizetype kFloor = qsizetype(64) << 20;
    if (pages <= 0 || pageSize <= 0) return kFloor;
    return std::max(qsizetype(pages) * pageSize / 16, kFloor);
}

QByteArray ReadFileBytes(const QString& path) {
    if (path.isEmpty()) CannotOpen(path);
    const QByteArray native = QFile::encodeName(path);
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

QByteArray LoadTextFile(const QString& path) {
    try {
        return NormalizeLineBreaks(ReadFileBytes(path));
    } catch (const std::bad_alloc&) {
        // Too big to hold: refused like any file that cannot be read, and nothing is lost.
        CannotOpen(path);
    }
}

QByteArray LoadAboutText(const QString& path) {
    QByteArray text = LoadTextFile(path);
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return text;
}

void SaveTextFile(const QString& path, const QByteArray& text) {
    if (path.isEmpty()) CannotCreate(path);
    switch (WriteFileContent(QFile::encodeName(path), text)) {
        case ReplaceResult::Done:
            return;
        case ReplaceResult::CannotCreate:
            CannotCreate(path);
        case ReplaceResult::WriteFailed:
        case ReplaceResult::CannotKeep:
            FailedToSave();
    }
}
