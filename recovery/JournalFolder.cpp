/*
 * Finds journals that no one has locked and hands each one out locked. FindLeftJournals tries a
 * non-blocking flock on each candidate, replays its bytes through the same descriptor, and passes
 * path, descriptor and content to a LeftJournal. That object owns the descriptor, and with it the
 * lock, until Remove, KeepAside or the destructor closes it.
 */
#include "recovery/JournalFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace recovery {

namespace {

// The open file, locked, when no one else holds it and it is still the file of that name
// (a journal renamed over meanwhile is another file); -1 otherwise.
int LockUnheld(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat named {};
    // The inodes are compared only once the lock is held: a rename between open and flock would
    // leave the lock on a file the path no longer leads to.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
        ::lstat(name.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray ReadAll(int fd) {
    QFile file;
    // The descriptor must outlive this QFile, since closing it would drop the lock the caller
    // still needs.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    return file.readAll();
}

}  // namespace

QString JournalFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quillet");
}

bool EnsureJournalFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        // lstat does not follow links, so a symbolic link fails S_ISDIR and is refused.
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
        // Mode 0755 leaves 055 under the mask and is cut to 0700; 0700 leaves 0 and needs no
        // chmod.
        return (st.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
    }
    // The parents as the state folder's rules want them: the user's alone.
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) return false;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    // The umask can take bits from mkdir's mode, so chmod sets it exactly.
    return ::chmod(name.constData(), 0700) == 0;
}

QString JournalSuffix() { return QStringLiteral(".journal"); }
QString TempSuffix() { return QStringLiteral(".tmp"); }
QString KeptSuffix() { return QStringLiteral(".kept"); }

LeftJournal::LeftJournal(QString path, int fd, Replayed content)
    : path_(std::move(path)), fd_(fd), content_(std::move(content)) {}

LeftJournal::~LeftJournal() {
    // Closing frees the lock but leaves the file, so a later search can find it again.
    if (fd_ >= 0) ::close(fd_);
}

void LeftJournal::Remove() {
    // After Remove or KeepAside the descriptor is -1, so a second call touches no file.
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
}

QString LeftJournal::KeepAside() {
    if (fd_ < 0) return path_;
    // A name such as a.journal.kept matches neither pattern in FindLeftJournals.
    const QString kept = path_ + KeptSuffix();
    const bool renamed =
        ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(kept).constData()) == 0;
    ::close(fd_);
    fd_ = -1;
    return renamed ? kept : path_;
}

std::vector<std::unique_ptr<LeftJournal>> FindLeftJournals(const QString& folder) {
    std::vector<std::unique_ptr<LeftJournal>> found;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({u'*' + JournalSuffix(), u'*' + JournalSuffix() + TempSuffix()},
                          QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        const int fd = LockUnheld(path);
        if (fd < 0) continue;  // a running copy's
        if (path.endsWith(TempSuffix())) {
            // A journal left half-written by a copy that ended; the one it was to replace,
            // if any, is still whole beside it.
            ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            continue;
        }
        std::optional<Replayed> content = ReplayJournal(ReadAll(fd));
        if (!content) {
            ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            continue;
        }
        found.push_back(std::make_unique<LeftJournal>(path, fd, std::move(*content)));
    }
    return found;
}

}  // namespace recovery
