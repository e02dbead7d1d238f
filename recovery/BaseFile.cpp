/*
 * Takes a file's identity from a single stat call, which follows symbolic links to their target.
 */
#include "recovery/BaseFile.h"

#include <sys/stat.h>

#include "platform/files/FileNames.h"

namespace recovery {

std::optional<BaseFile> BaseFileOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    BaseFile file;
    file.path = path;
    file.size = st.st_size;
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    file.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    file.inode = st.st_ino;
    file.device = st.st_dev;
    return file;
}

}  // namespace recovery
