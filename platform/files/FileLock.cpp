#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

namespace {

int LockOperation(FileLock::Mode mode) {
    return (mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
}

bool TryLock(int fd, FileLock::Mode mode) {
    int rc = 0;
    do {
        rc = ::flock(fd, LockOperation(mode));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode) {
    const QByteArray native = QFile::encodeName(path);
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file its owner may write but not read can still be locked through a write handle,
    // which does not touch its content.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    ownsFd_ = true;
    locked_ = TryLock(fd_, mode);
}

FileLock::FileLock(int fd, Mode mode) : fd_(fd) { locked_ = fd_ >= 0 && TryLock(fd_, mode); }

FileLock::~FileLock() {
    if (fd_ < 0) return;
    if (locked_) ::flock(fd_, LOCK_UN);
    if (ownsFd_) ::close(fd_);
}
