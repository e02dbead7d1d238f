#include "platform/files/WriteTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// More links than this on one path is a loop, as the kernel counts.
constexpr int kMaxLinkHops = 40;

QList<QByteArray> Parts(const QByteArray& path) {
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty()) parts.push_back(part);
    }
    return parts;
}

// "" stands for the root folder.
QByteArray Join(const QByteArray& folder, const QByteArray& name) { return folder + '/' + name; }
QByteArray Native(const QByteArray& folder) { return folder.isEmpty() ? QByteArray("/") : folder; }

bool OpenToEveryone(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// The kernel's rule for following a link.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    if (!OpenToEveryone(folder)) return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::optional<QByteArray> LinkText(const QByteArray& link) {
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), text.data(), static_cast<size_t>(text.size()));
    if (n <= 0 || n >= text.size()) return std::nullopt;
    text.truncate(n);
    return text;
}

std::optional<QByteArray> WorkingFolder() {
    QByteArray cwd(PATH_MAX, Qt::Uninitialized);
    if (!::getcwd(cwd.data(), static_cast<size_t>(cwd.size()))) return std::nullopt;
    cwd.truncate(static_cast<qsizetype>(qstrlen(cwd.constData())));
    return cwd == "/" ? QByteArray() : cwd;
}

// The folder a path is walked from: the root for an absolute path, else the working folder.
std::optional<QByteArray> StartFolder(const QByteArray& path) {
    if (path.startsWith('/')) return QByteArray();
    return WorkingFolder();
}

// A walk down a path: the folder reached so far, the parts still to go, the links followed.
struct TWalk {
    QByteArray Folder;
    QList<QByteArray> Rest;
    int Hops = 0;
};

// Puts the parts the link `candidate` names in front of the rest of the walk; false when the
// rule refuses the link.
bool FollowLink(TWalk& walk, const QByteArray& candidate, const struct stat& link) {
    struct stat parent {};
    if (::stat(Native(walk.Folder).constData(), &parent) != 0) return false;
    if (!MayFollow(parent, link) || ++walk.Hops > kMaxLinkHops) return false;
    struct stat named {};
    const bool dangling = ::stat(candidate.constData(), &named) != 0;
    if (dangling && walk.Rest.isEmpty() && OpenToEveryone(parent)) return false;
    const auto text = LinkText(candidate);
    if (!text) return false;
    if (text->startsWith('/')) walk.Folder.clear();
    walk.Rest = Parts(*text) + walk.Rest;
    return true;
}

}  // namespace

std::optional<TWriteTarget> ResolveWriteTarget(const QByteArray& path) {
    if (path.isEmpty()) return std::nullopt;
    const auto start = StartFolder(path);
    if (!start) return std::nullopt;
    TWalk walk{*start, Parts(path)};
    while (!walk.Rest.isEmpty()) {
        const QByteArray part = walk.Rest.takeFirst();
        if (part == ".") continue;
        if (part == "..") {
            walk.Folder.truncate(std::max<qsizetype>(walk.Folder.lastIndexOf('/'), 0));
            continue;
        }
        const QByteArray candidate = Join(walk.Folder, part);
        struct stat st {};
        if (::lstat(candidate.constData(), &st) != 0) {
            // Only the last part may be missing: it is the file to create.
            if (errno != ENOENT || !walk.Rest.isEmpty()) return std::nullopt;
            return TWriteTarget{walk.Folder, part, false};
        }
        if (S_ISLNK(st.st_mode)) {
            if (!FollowLink(walk, candidate, st)) return std::nullopt;
            continue;
        }
        if (walk.Rest.isEmpty()) return TWriteTarget{walk.Folder, part, true};
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        walk.Folder = candidate;
    }
    return std::nullopt;
}
