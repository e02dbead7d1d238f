#include "platform/files/WriteTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QList>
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

}  // namespace

std::optional<TWriteTarget> ResolveWriteTarget(const QByteArray& path) {
    if (path.isEmpty()) return std::nullopt;
    QByteArray folder;
    if (!path.startsWith('/')) {
        const auto cwd = WorkingFolder();
        if (!cwd) return std::nullopt;
        folder = *cwd;
    }
    QList<QByteArray> rest = Parts(path);
    int hops = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (part == ".") continue;
        if (part == "..") {
            folder.truncate(std::max<qsizetype>(folder.lastIndexOf('/'), 0));
            continue;
        }
        const QByteArray candidate = Join(folder, part);
        struct stat st {};
        if (::lstat(candidate.constData(), &st) != 0) {
            // Only the last part may be missing: it is the file to create.
            if (errno != ENOENT || !rest.isEmpty()) return std::nullopt;
            return TWriteTarget{folder, part, false};
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat parent {};
            if (::stat(Native(folder).constData(), &parent) != 0) return std::nullopt;
            if (!MayFollow(parent, st) || ++hops > kMaxLinkHops) return std::nullopt;
            struct stat named {};
            const bool dangling = ::stat(candidate.constData(), &named) != 0;
            if (dangling && rest.isEmpty() && OpenToEveryone(parent)) return std::nullopt;
            const auto text = LinkText(candidate);
            if (!text) return std::nullopt;
            if (text->startsWith('/')) folder.clear();
            rest = Parts(*text) + rest;
            continue;
        }
        if (rest.isEmpty()) return TWriteTarget{folder, part, true};
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        folder = candidate;
    }
    return std::nullopt;
}
