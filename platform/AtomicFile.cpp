#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

// A name beside the target that no one else uses; it exists only inside Publish.
QByteArray TemporaryName(const QByteArray& name) {
    return '.' + name + ".quillet-" +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Gives the unnamed file `fd` the target's name. The link to a temporary name and the rename
// over the target run in a vfork child that only makes system calls: a kill of this process
// does not reach it, so the temporary name never outlives the rename.
bool Publish(int dirFd, int fd, const QByteArray& name) {
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(fd);
    const QByteArray temporary = TemporaryName(name);
    // volatile: the child runs in this frame.
    const char* volatile src = source.constData();
    const char* volatile tmp = temporary.constData();
    const char* volatile dst = name.constData();
    const volatile int dirFdCopy = dirFd;
    const pid_t child = ::vfork();
    if (child == 0) {
        if (::linkat(AT_FDCWD, src, dirFdCopy, tmp, AT_SYMLINK_FOLLOW) != 0) ::_exit(1);
        if (::renameat(dirFdCopy, tmp, dirFdCopy, dst) != 0) {
            ::unlinkat(dirFdCopy, tmp, 0);
            ::_exit(1);
        }
        ::_exit(0);
    }
    if (child < 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For a filesystem without unnamed files: a named temporary file, removed on failure. A kill
// during the write can leave it behind here.
ReplaceResult ReplaceThroughNamedFile(int dirFd, const QByteArray& name, mode_t mode,
                                      const QByteArray& bytes) {
    const QByteArray temporary = TemporaryName(name);
    const Fd file(
        ::openat(dirFd, temporary.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode));
    if (file.get() < 0) return ReplaceResult::CannotCreate;
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 ||
        ::renameat(dirFd, temporary.constData(), dirFd, name.constData()) != 0) {
        ::unlinkat(dirFd, temporary.constData(), 0);
        return ReplaceResult::WriteFailed;
    }
    return ReplaceResult::Done;
}

}  // namespace

ReplaceResult ReplaceFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty()) return ReplaceResult::CannotCreate;
    const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return ReplaceResult::CannotCreate;
    struct stat old {};
    const bool exists =
        ::fstatat(dir.get(), name.constData(), &old, 0) == 0 && S_ISREG(old.st_mode);
    const Fd file(::openat(dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return ReplaceResult::CannotCreate;
        }
        return ReplaceThroughNamedFile(dir.get(), name, exists ? old.st_mode & 07777 : 0666, bytes);
    }
    if (exists) {
        // The owner and group too, where the user may give them (the superuser saving someone
        // else's file); otherwise the new file is the user's own, as any new file is.
        (void)::fchown(file.get(), old.st_uid, old.st_gid);
        if (::fchmod(file.get(), old.st_mode & 07777) != 0) return ReplaceResult::CannotCreate;
    }
    // On disk before it takes the name, so a crash leaves the old file or the whole new one.
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
        return ReplaceResult::WriteFailed;
    }
    if (!Publish(dir.get(), file.get(), name)) return ReplaceResult::WriteFailed;
    // The rename itself on disk too.
    ::fsync(dir.get());
    return ReplaceResult::Done;
}
