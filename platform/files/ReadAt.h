#pragma once

#include <unistd.h>

#include <QtGlobal>
#include <cerrno>

// Reads up to n bytes of the open file at offset `at`, through interruptions and short reads;
// returns how many (fewer only at the file's end), or -1 on a read error.
inline qsizetype ReadAt(int fd, char* dst, qsizetype n, qint64 at) {
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, dst + got, static_cast<size_t>(n - got), at + got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += r;
    }
    return got;
}
