/*
 * Finds the process's descriptors of a file by reading the links in /proc/self/fd, then puts a
 * directory in their place with dup2. The descriptor number stays valid for its holder, but read()
 * on a directory fails with EISDIR.
 */
#include "tests/support/BrokenReads.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

int BreakReadsOf(const QString& path) {
    const QFileInfo info(path);
    // The links hold resolved paths, so the name is resolved too.
    const QByteArray target = QFile::encodeName(info.canonicalFilePath());
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    int broken = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, 4096> link{};
        const QByteArray at = QFile::encodeName(fds.filePath(name));
        const ssize_t n = ::readlink(at.constData(), link.data(), link.size());
        if (n <= 0 || QByteArray(link.data(), static_cast<qsizetype>(n)) != target) continue;
        if (::dup2(folder, name.toInt()) >= 0) ++broken;
    }
    ::close(folder);
    return broken;
}
