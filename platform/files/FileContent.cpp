#include "platform/files/FileContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files/InPlaceFile.h"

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
                                  const QByteArray& bytes) {
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        return {ReplaceResult::CannotCreate, SavePath::InPlace};
    }
    if (ChooseSavePath(dir, fd) == SavePath::Replace) {
        TReplacement replacement(dir, name, bytes, fd);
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
    return {RewriteInPlace(fd, path, bytes), SavePath::InPlace};
}
