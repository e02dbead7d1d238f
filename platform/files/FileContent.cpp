#include "platform/files/FileContent.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <vector>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileSizeSignal.h"
#include "platform/files/InPlaceFile.h"
#include "platform/files/UniqueFd.h"
#include "platform/files/WriteTarget.h"

namespace {

bool InMyGroups(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == gid) return true;
    }
    return false;
}

// The name in the folder still names the open file.
bool StillNames(int dir, const QByteArray& name, const struct stat& file) {
    struct stat now {};
    return ::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

// Only a regular file is ever written (a device or a pipe never is), and a file without any
// write permission is read-only for the superuser too.
bool IsRefused(const struct stat& st) {
    return !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A new file at the name, made whole beside it and then given the name.
ReplaceResult CreateNew(int dir, const QByteArray& name, const TContentSource& content) {
    TReplacement fresh(dir, name, content, -1);
    const ReplaceResult result = fresh.Commit();
    return result == ReplaceResult::CannotKeep ? ReplaceResult::WriteFailed : result;
}

}  // namespace

SavePath ChooseSavePath(int dir, int fd) {
    struct stat file {};
    struct stat folder {};
    if (::fstat(fd, &file) != 0 || ::fstat(dir, &folder) != 0) return SavePath::InPlace;
    // Another name would keep the old content.
    if (file.st_nlink != 1) return SavePath::InPlace;
    if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return SavePath::InPlace;
    const uid_t me = ::geteuid();
    if (me == 0) return SavePath::Replace;
    if ((folder.st_mode & S_ISVTX) && file.st_uid != me && folder.st_uid != me) {
        return SavePath::InPlace;
    }
    // Only the superuser may give a file another owner, or a group of which the user is
    // not a member.
    if (file.st_uid != me || !InMyGroups(file.st_gid)) return SavePath::InPlace;
    return SavePath::Replace;
}

TContentResult ReplaceFileContent(int dir, const QByteArray& name, const QByteArray& path, int fd,
                                  const TContentSource& content) {
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        return {ReplaceResult::CannotCreate, SavePath::InPlace};
    }
    if (ChooseSavePath(dir, fd) == SavePath::Replace) {
        TReplacement replacement(dir, name, content, fd);
        switch (replacement.Prepared()) {
            case ReplaceResult::Done:
                if (!StillNames(dir, name, file))
                    return {ReplaceResult::CannotCreate, SavePath::Replace};
                return {replacement.Commit(), SavePath::Replace};
            case ReplaceResult::CannotKeep:
                break;  // an attribute the new file could not take: in place instead
            default:
                return {replacement.Prepared(), SavePath::Replace};
        }
    }
    if (!content.MakeIndependentOf(fd)) return {ReplaceResult::WriteFailed, SavePath::InPlace};
    return {RewriteInPlace(fd, path, content), SavePath::InPlace};
}

ReplaceResult WriteFileContent(const QByteArray& path, const TContentSource& content) {
    IgnoreFileSizeSignal();
    // Only where the user chose: a link that another user swapped in is not followed.
    const auto target = ResolveWriteTarget(path);
    if (!target) return ReplaceResult::CannotCreate;
    const QByteArray folder = target->Folder.isEmpty() ? QByteArray("/") : target->Folder;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return ReplaceResult::CannotCreate;
    const UniqueFd dirCloser(dir);
    const char* name = target->Name.constData();
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return ReplaceResult::CannotCreate;
        return CreateNew(dir, target->Name, content);
    }
    // A link here now was put in after the name was resolved: never followed.
    if (IsRefused(st)) return ReplaceResult::CannotCreate;
    int fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Writable but not readable: the replacement beside it needs no reading.
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReplaceResult::CannotCreate;
    const UniqueFd fileCloser(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev ||
        IsRefused(opened)) {
        return ReplaceResult::CannotCreate;
    }
    // Held until the new content is in place: no other copy of the editor reads or writes the
    // file meanwhile.
    const FileLock lock(fd, FileLock::Mode::Exclusive);
    if (!lock.Locked()) return ReplaceResult::CannotCreate;
    const QByteArray full = (folder == "/" ? QByteArray() : folder) + '/' + target->Name;
    const ReplaceResult result = ReplaceFileContent(dir, target->Name, full, fd, content).Result;
    return result == ReplaceResult::CannotKeep ? ReplaceResult::WriteFailed : result;
}

bool RoomForFile(const QString& path, qint64 size) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return false;
    }
    struct statvfs fs {};
    const QByteArray folder = EncodeFileName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &fs) != 0) return true;  // the write finds out
    // The superuser may also use the blocks kept back for it.
    const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return static_cast<qint64>(blocks) * static_cast<qint64>(fs.f_frsize) >= size;
}
