/*
 * Rewrites an open file in place while a full copy of its old content lies in a cache folder.
 * RewriteInPlace checks the new size, makes the KeptCopy, streams and flushes the new content, and
 * removes the copy once the file holds either the new content or the old one again.
 * RestoreKeptCopies deals with copies left by a save that did not end: it skips locked ones, drops
 * unfinished ones and writes the others back. The two sides meet in the format that Header writes
 * and ReadHeader checks.
 */
#include "platform/files/InPlaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <memory>

#include "platform/files/EarlyWriteback.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/files/UniqueFd.h"

namespace {

constexpr qsizetype kChunk = 1 << 20;
constexpr const char* kMagic = "kept-copy 1";

bool WriteAt(int fd, const char* data, qsizetype size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), at);
        if (n < 0 && errno == EINTR) continue;
        // A short write is continued from where it stopped, while a result of 0 counts as failure,
        // so the loop cannot spin without progress.
        if (n <= 0) return false;
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

// Copies `size` bytes from `from` at `fromAt` to `to` at `toAt`.
bool CopyRange(int from, off_t fromAt, int to, off_t toAt, off_t size) {
    QByteArray buffer(static_cast<qsizetype>(std::min<off_t>(size, kChunk)), Qt::Uninitialized);
    while (size > 0) {
        const ssize_t n = ::pread(from, buffer.data(),
                                  static_cast<size_t>(std::min<off_t>(size, kChunk)), fromAt);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the source ended before `size` bytes, so a source that shrank fails
        // the copy instead of leaving it short.
        if (n <= 0) return false;
        if (!WriteAt(to, buffer.constData(), n, toAt)) return false;
        fromAt += n;
        toAt += n;
        size -= n;
    }
    return true;
}

// Makes the content of `fd` the `size` bytes of `from` at `fromAt`, flushed.
bool PutBack(int fd, int from, off_t fromAt, off_t size) {
    // The cut comes after the copy and drops what a longer new content left behind: 100 old bytes
    // put back over 300 new ones end at 100. Callers delete the kept copy only after the flush has
    // succeeded.
    return CopyRange(from, fromAt, fd, 0, size) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
}

// Within the file-size limit and, where the filesystem can reserve it, on the disk.
bool NewSizeFits(int fd, off_t oldSize, off_t newSize) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(newSize) > limit.rlim_cur) {
        return false;
    }
    if (newSize <= oldSize) return true;
    // Blocks are reserved without changing the file's length, so a save that stops after this
    // still leaves the old content and size.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0) return true;
    // A filesystem that cannot reserve: the write itself finds out, and the old content
    // comes back.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

// Device 5, inode 77, size 300 and path "/a/b" give the line "kept-copy 1 5 77 300 4", a newline
// and the path: 27 bytes, with the content after them. The path's length is written out, so a
// newline within the path does no harm.
QByteArray Header(const struct stat& st, const QByteArray& path) {
    return QByteArray(kMagic) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' ' +
           QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) +
           ' ' + QByteArray::number(path.size()) + '\n' + path;
}

struct THeader {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    QByteArray Path;
    // Computed from the header's length, not stored in it.
    qint64 ContentAt = 0;
};

bool ReadHeader(int fd, THeader& h) {
    // Only the first line has to fit in this buffer; the path is read separately, by its stated
    // length.
    QByteArray head(512, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
    if (n <= 0) return false;
    head.truncate(n);
    const qsizetype eol = head.indexOf('\n');
    if (eol < 0) return false;
    const QList<QByteArray> fields = head.left(eol).split(' ');
    // The magic itself holds a space, so it takes two of the six fields.
    if (fields.size() != 6 || fields[0] + ' ' + fields[1] != kMagic) return false;
    bool deviceOk = false;
    bool inodeOk = false;
    bool sizeOk = false;
    bool pathSizeOk = false;
    h.Device = fields[2].toULongLong(&deviceOk);
    h.Inode = fields[3].toULongLong(&inodeOk);
    h.Size = fields[4].toLongLong(&sizeOk);
    const qint64 pathSize = fields[5].toLongLong(&pathSizeOk);
    if (!(deviceOk && inodeOk && sizeOk && pathSizeOk) || pathSize <= 0 || pathSize > 65536)
        return false;
    h.Path.resize(pathSize);
    if (::pread(fd, h.Path.data(), static_cast<size_t>(pathSize), eol + 1) != pathSize)
        return false;
    h.ContentAt = eol + 1 + pathSize;
    struct stat st {};
    // Whole, or it was never put in place.
    return ::fstat(fd, &st) == 0 && st.st_size == h.ContentAt + h.Size;
}

QByteArray RandomName() { return QByteArray::number(QRandomGenerator::global()->generate64(), 36); }

// The kept copy of one save: written whole under a temporary name, then named, and held
// locked so that no start of another copy of the program restores it while the save runs.
class KeptCopy {
  public:
    // Each early return leaves ready_ false, which makes the save stop before it touches the file.
    // The content is flushed before the rename, so the final name does not reach the disk ahead of
    // the data it stands for.
    KeptCopy(int fd, const struct stat& st, const QByteArray& path) {
        const QByteArray folder = QFile::encodeName(KeptCopyFolder());
        if (!QDir().mkpath(KeptCopyFolder())) return;
        ::chmod(folder.constData(), 0700);
        dir_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_ < 0) return;
        const QByteArray base = RandomName();
        const QByteArray part = '.' + base + ".part";
        name_ = base + ".kept";
        file_ = ::openat(dir_, part.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (file_ < 0) return;
        lock_ = std::make_unique<FileLock>(file_, FileLock::Mode::Exclusive);
        const QByteArray header = Header(st, path);
        contentAt_ = header.size();
        const bool whole = lock_->Locked() &&
                           WriteAt(file_, header.constData(), header.size(), 0) &&
                           CopyRange(fd, 0, file_, contentAt_, st.st_size) && ::fsync(file_) == 0 &&
                           ::renameat(dir_, part.constData(), dir_, name_.constData()) == 0;
        if (!whole) {
            ::unlinkat(dir_, part.constData(), 0);
            return;
        }
        ::fsync(dir_);
        ready_ = true;
    }
    ~KeptCopy() {
        // The lock works on file_ without owning it, so it is let go before the descriptor is
        // closed. The copy itself stays on disk unless Remove was called.
        lock_.reset();
        if (file_ >= 0) ::close(file_);
        if (dir_ >= 0) ::close(dir_);
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    bool Ready() const { return ready_; }
    bool PutBackInto(int fd, off_t size) const { return PutBack(fd, file_, contentAt_, size); }
    void Remove() {
        // Flushing the folder makes the removal last, so a crash later on does not bring back a
        // copy that would overwrite the saved content.
        if (::unlinkat(dir_, name_.constData(), 0) == 0) ::fsync(dir_);
    }

  private:
    int dir_ = -1;
    int file_ = -1;
    QByteArray name_;
    // The header's length, where the old content starts in the copy.
    qsizetype contentAt_ = 0;
    std::unique_ptr<FileLock> lock_;
    bool ready_ = false;
};

}  // namespace

QString KeptCopyFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value is passed over, since the folder would then change with the working
    // directory and a later start could miss the copies.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    QString app = QCoreApplication::applicationName().toLower();
    if (app.isEmpty()) app = QStringLiteral("files");
    return base + u'/' + app + QStringLiteral("/kept");
}

ReplaceResult RewriteInPlace(int fd, const QByteArray& path, const TContentSource& content) {
    IgnoreFileSizeSignal();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReplaceResult::CannotCreate;
    // Known before the first byte changes, for the limit and the reservation.
    const off_t size = content.Size();
    if (!NewSizeFits(fd, st.st_size, size)) return ReplaceResult::WriteFailed;
    KeptCopy kept(fd, st, path);
    // From here on the file may be overwritten, because its old content is already flushed
    // elsewhere.
    if (!kept.Ready()) return ReplaceResult::WriteFailed;
    TEarlyWriteback writeback(fd);
    const bool produced = content.Produce([fd, &writeback](const char* data, qsizetype n) {
        return writeback.Write(data, n, [fd](const char* part, qsizetype m, off_t at) {
            return WriteAt(fd, part, m, at);
        });
    });
    // The byte count must equal the size announced: with 300 promised and 280 written, the old
    // content is put back. The cut removes the old tail when the new content is shorter, and the
    // flush comes before the kept copy goes.
    const bool written =
        produced && writeback.Written() == size && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    if (written) {
        kept.Remove();
        return ReplaceResult::Done;
    }
    // The old content back; should even that fail, the kept copy stays for the next start.
    if (kept.PutBackInto(fd, st.st_size)) kept.Remove();
    return ReplaceResult::WriteFailed;
}

std::vector<TKeptCopy> RestoreKeptCopies() {
    std::vector<TKeptCopy> outcome;
    const QDir folder(KeptCopyFolder());
    if (!folder.exists()) return outcome;
    // Hidden entries are listed too, because the temporary names begin with a dot.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QString kept = folder.filePath(entry);
        const UniqueFd file(
            ::open(QFile::encodeName(kept).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0) continue;
        const FileLock lock(file.get(), FileLock::Mode::Exclusive);
        if (!lock.Locked()) continue;  // a save in progress
        THeader h;
        if (!entry.endsWith(QLatin1String(".kept")) || !ReadHeader(file.get(), h)) {
            // A copy that was never finished: its save had not touched the file yet.
            QFile::remove(kept);
            continue;
        }
        const QString path = DecodeFileName(h.Path);
        // The raw bytes from the header open the file; the decoded text serves only the report. A
        // link as the last part of the path fails the open, and a pipe there does not block it.
        const UniqueFd target(
            ::open(h.Path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        // A file that took over the path since then has another inode, and the old content is not
        // written over it.
        const bool same = target.get() >= 0 && ::fstat(target.get(), &st) == 0 &&
                          S_ISREG(st.st_mode) && quint64(st.st_dev) == h.Device &&
                          quint64(st.st_ino) == h.Inode;
        if (same && PutBack(target.get(), file.get(), h.ContentAt, h.Size)) {
            QFile::remove(kept);
            outcome.push_back({path, true, QString()});
        } else {
            // The copy stays on disk, its path is reported, and the next call tries it again.
            outcome.push_back({path, false, kept});
        }
    }
    return outcome;
}
