#include "document/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContent.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/files/WriteTarget.h"

namespace {

constexpr qsizetype kReadChunk = 1 << 20;

[[noreturn]] void CannotOpen(const QString& path) {
    throw EFOpenError(QStringLiteral("Cannot open file ") + path);
}

[[noreturn]] void CannotCreate(const QString& path) {
    throw EFCreateError(QStringLiteral("Cannot create file ") + path);
}

[[noreturn]] void FailedToSave() { throw EOutOfResources(QStringLiteral("Failed to Save Stream")); }

// Closes a descriptor when it goes out of scope.
class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

  private:
    int fd_;
};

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

// The target exists and may not be written: refused before anything is written. Only a
// regular file is ever written (a device or a pipe never is), and a file without any write
// permission is read-only for the superuser too.
bool IsRefusedTarget(const struct stat& st) {
    return !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A new file at the name, made whole beside it and then given the name.
void CreateNew(int dir, const TWriteTarget& target, const QString& path, const QByteArray& text) {
    TReplacement fresh(dir, target.Name, text, -1);
    switch (fresh.Commit()) {
        case ReplaceResult::Done:
            return;
        case ReplaceResult::WriteFailed:
            FailedToSave();
        default:
            CannotCreate(path);
    }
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
    const QByteArray native = QFile::encodeName(path);
    // Without waiting: opening a pipe would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) CannotOpen(path);
    const FdCloser closer(fd);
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
        const LineBreakCounts counts = CountLineBreaks(bytes);
        return {ConvertLineBreaks(bytes, counts, LineBreak::CrLf), MostFrequentLineBreak(counts),
                encoding};
    } catch (const std::bad_alloc&) {
        // Too big to hold: refused like any file that cannot be read, and nothing is lost.
        CannotOpen(path);
    }
}

QByteArray LoadTextFile(const QString& path) { return LoadDocumentFile(path).text; }

DocumentText LoadAboutText(const QString& path) {
    DocumentText document = LoadDocumentFile(path);
    const qsizetype nul = document.text.indexOf('\0');
    if (nul >= 0) document.text.truncate(nul);
    return document;
}

void SaveTextFile(const QString& path, const QByteArray& text) {
    if (path.isEmpty()) CannotCreate(path);
    IgnoreFileSizeSignal();
    // Only where the user chose: a link that another user swapped in is not followed.
    const auto target = ResolveWriteTarget(QFile::encodeName(path));
    if (!target) CannotCreate(path);
    const int dir = ::open(target->Folder.isEmpty() ? "/" : target->Folder.constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) CannotCreate(path);
    const FdCloser dirCloser(dir);
    struct stat st {};
    if (::fstatat(dir, target->Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) CannotCreate(path);
        CreateNew(dir, *target, path, text);
        return;
    }
    // A link here now was put in after the name was resolved: never followed.
    if (IsRefusedTarget(st)) CannotCreate(path);
    int fd = ::openat(dir, target->Name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Writable but not readable: the replacement beside it needs no reading.
    if (fd < 0 && errno == EACCES) {
        fd =
            ::openat(dir, target->Name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) CannotCreate(path);
    const FdCloser fileCloser(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev ||
        IsRefusedTarget(opened)) {
        CannotCreate(path);
    }
    // Held until the new content is in place: no other copy of the editor reads or writes the
    // file meanwhile.
    const FileLock lock(fd, FileLock::Mode::Exclusive);
    if (!lock.Locked()) CannotCreate(path);

    const QByteArray full =
        (target->Folder.isEmpty() ? QByteArray() : target->Folder) + '/' + target->Name;
    switch (ReplaceFileContent(dir, target->Name, full, fd, text).Result) {
        case ReplaceResult::Done:
            return;
        case ReplaceResult::CannotCreate:
            CannotCreate(path);
        case ReplaceResult::WriteFailed:
        case ReplaceResult::CannotKeep:
            FailedToSave();
    }
}

void SaveDocumentFile(const QString& path, const QByteArray& text, LineBreak lineBreak,
                      const TextEncoding::FileEncoding& encoding) {
    QByteArray bytes;
    try {
        bytes = TextEncoding::EncodeFromBuffer(ConvertLineBreaks(text, lineBreak), encoding);
    } catch (const std::bad_alloc&) {
        // No memory for the file's form of the text: nothing has been written yet.
        FailedToSave();
    }
    SaveTextFile(path, bytes);
}
