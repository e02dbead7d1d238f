/*
 * Forks so that the lowered limit and the ignored signal end with the child and leave the test
 * process as it was.
 */
#include "tests/support/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(limitBytes);
        // Exit code 100 means the limit was not set and 102 that body threw, so body should return
        // neither.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        int code = 101;
        try {
            code = body();
        } catch (...) {
            code = 102;
        }
        // No destructors, no atexit handlers: they belong to the parent.
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGABRT (6) gives 134.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
