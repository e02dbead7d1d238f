#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <utility>

#include "platform/files/EarlyWriteback.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileSizeSignal.h"

namespace {

bool WriteAll(int fd, const char* data, qsizetype left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

// A name beside the target that no one else uses, short enough beside a target name of any
// length, and saying which program left it should it ever be seen.
QByteArray TemporaryName() {
    QByteArray app = QFile::encodeName(QCoreApplication::applicationName().toLower());
    if (app.isEmpty() || app.size() > 32 || app.contains('/')) app = "tmp";
    return '.' + app + '-' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Gives the new file the model's owner, group, mode and attributes; false when one of them
// did not come out the same.
bool TakeRights(int file, int model, const struct stat& old) {
    // Owner first: a change of owner clears the set-id bits that the mode then sets.
    if (::fchown(file, old.st_uid, old.st_gid) != 0) return false;
    if (::fchmod(file, old.st_mode & 07777) != 0) return false;
    // The ACL is an attribute; it sets the group bits to its mask, as the old file has them.
    if (!CopyExtendedAttributes(model, file)) return false;
    struct stat now {};
    return ::fstat(file, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Gives the unnamed file `fd` the target's name. The link to a temporary name and the rename
// over the target run in a vfork child that only makes system calls: a kill of this process
// does not reach it, so the temporary name never outlives the rename.
bool Publish(int dirFd, int fd, const QByteArray& name) {
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(fd);
    const QByteArray temporary = TemporaryName();
    // volatile: the child runs in this frame.
    const char* volatile src = source.constData();
    const char* volatile tmp = temporary.constData();
    const char* volatile dst = name.constData();
    const volatile int dir = dirFd;
    // vfork, not fork: no copy of a large editor's page tables. The child only makes the
    // three system calls and exits, which is what vfork allows.
    const pid_t child = ::vfork();  // NOLINT(clang-analyzer-security.insecureAPI.vfork)
    if (child == 0) {
        // NOLINTBEGIN(clang-analyzer-unix.Vfork)
        if (::linkat(AT_FDCWD, src, dir, tmp, AT_SYMLINK_FOLLOW) != 0) ::_exit(1);
        if (::renameat(dir, tmp, dir, dst) != 0) {
            ::unlinkat(dir, tmp, 0);
            ::_exit(1);
        }
        ::_exit(0);
        // NOLINTEND(clang-analyzer-unix.Vfork)
    }
    if (child < 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TReplacement::TReplacement(int dir, QByteArray name, const TContentSource& content, int model)
    : name_(std::move(name)) {
    if (name_.isEmpty()) return;
    dir_ = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (dir_ < 0) return;
    Prepare(content, model);
}

void TReplacement::Prepare(const TContentSource& content, int model) {
    IgnoreFileSizeSignal();
    struct stat old {};
    const bool exists = model >= 0 && ::fstat(model, &old) == 0 && S_ISREG(old.st_mode);
    // An unnamed file is named through /proc; without /proc it could never get a name.
    const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    file_ = canName ? ::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
    if (!canName || (file_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
        // A filesystem without unnamed files: a named one, which a kill can leave behind.
        namedTemporary_ = TemporaryName();
        file_ = ::openat(dir_, namedTemporary_.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC,
                         0666);
        if (file_ < 0) namedTemporary_.clear();
    }
    if (file_ < 0) return;
    if (exists && !TakeRights(file_, model, old)) {
        prepared_ = ReplaceResult::CannotKeep;
        return;
    }
    // On disk before it takes the name, so a crash leaves the old file or the whole new one.
    TEarlyWriteback writeback(file_);
    const bool written = content.Produce([this, &writeback](const char* data, qsizetype size) {
        return writeback.Write(data, size, [this](const char* part, qsizetype n, off_t) {
            return WriteAll(file_, part, n);
        });
    });
    prepared_ = written && ::fsync(file_) == 0 ? ReplaceResult::Done : ReplaceResult::WriteFailed;
}

TReplacement::~TReplacement() {
    if (!namedTemporary_.isEmpty()) ::unlinkat(dir_, namedTemporary_.constData(), 0);
    if (file_ >= 0) ::close(file_);
    if (dir_ >= 0) ::close(dir_);
}

ReplaceResult TReplacement::Commit() {
    if (prepared_ != ReplaceResult::Done) return prepared_;
    prepared_ = ReplaceResult::WriteFailed;  // once only
    if (namedTemporary_.isEmpty()) {
        if (!Publish(dir_, file_, name_)) return ReplaceResult::WriteFailed;
    } else {
        if (::renameat(dir_, namedTemporary_.constData(), dir_, name_.constData()) != 0) {
            return ReplaceResult::WriteFailed;
        }
        namedTemporary_.clear();
    }
    // The rename itself on disk too.
    ::fsync(dir_);
    return ReplaceResult::Done;
}
