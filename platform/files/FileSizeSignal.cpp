/*
 * Sets SIGXFSZ to ignored for the whole process, once, thread-safely.
 */
#include "platform/files/FileSizeSignal.h"

#include <csignal>
#include <mutex>

void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}
