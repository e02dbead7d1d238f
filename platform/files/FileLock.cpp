#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>

namespace {

int LockOperation(FileLock::Mode mode) {
    return (mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
}

bool TryLock(int fd, FileLock::Mode mode, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LockOperation(mode)) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || deadline.hasExpired()) return false;
        QThread::msleep(1);
    }
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode, int waitMs) {
    const QByteArray native = QFile::encodeName(path);
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file its owner may write but not read can still be locked through a write handle,
    // which does not touch its content.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    ownsFd_ = true;
    locked_ = TryLock(fd_, mode, waitMs);
}

FileLock::FileLock(int fd, Mode mode, int waitMs) : fd_(fd) {
    locked_ = fd_ >= 0 && TryLock(fd_, mode, waitMs);
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    if (locked_) ::flock(fd_, LOCK_UN);
    if (ownsFd_) ::close(fd_);
}
