#pragma once

#include <QtGlobal>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Room for a whole text of many megabytes (a paste, a copy, the buffer's insertions) is asked for
// in huge pages where the system lends them on request: the first touch of 100 MB then costs
// about a quarter as much. Memory not yet touched is still not taken. Only the whole huge pages
// inside [data, data + size) are advised, and only in a block of a few of them.
inline void PreferHugePages(void* data, qsizetype size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + static_cast<std::uintptr_t>(size)) & ~(kHugePage - 1);
    if (end >= begin + 4 * kHugePage)
        ::madvise(static_cast<char*>(data) + (begin - at), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
