#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/files/FileNames.h"

namespace {

int LockOperation(FileLock::Mode mode) {
    return mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX;
}

// The signal that ends a wait for a lock. Real-time signals are queued to the one thread that
// waits, and nothing else in the editor uses this one.
int WakeSignal() { return SIGRTMAX - 1; }

void WakeUp(int /*signal*/) {}

// A timer that interrupts a blocking call of this thread after a while, and every 20 ms after
// that, so a wait that began only after the first signal still ends. Blocking in
// flock, not polling, lets the kernel hand the lock over at the moment it is let go, so a
// program that takes it again and again cannot starve the waiter.
class WakeTimer {
  public:
    explicit WakeTimer(int ms) {
        struct sigaction action {};
        action.sa_handler = WakeUp;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait must end with EINTR
        if (::sigaction(WakeSignal(), &action, &previous_) != 0) return;
        handler_ = true;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        armed_ = true;
        itimerspec when{};
        when.it_value.tv_sec = ms / 1000;
        when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        when.it_interval.tv_nsec = 20 * 1000000L;
        if (::timer_settime(timer_, 0, &when, nullptr) != 0) {
            ::timer_delete(timer_);
            armed_ = false;
        }
    }
    ~WakeTimer() {
        if (armed_) ::timer_delete(timer_);
        if (handler_) ::sigaction(WakeSignal(), &previous_, nullptr);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    bool Armed() const { return armed_; }

  private:
    struct sigaction previous_ {};
    timer_t timer_{};
    bool handler_ = false;
    bool armed_ = false;
};

bool TryLock(int fd, FileLock::Mode mode, int waitMs) {
    for (;;) {
        if (::flock(fd, LockOperation(mode) | LOCK_NB) == 0) return true;
        if (errno != EINTR) break;
    }
    if (errno != EWOULDBLOCK || waitMs <= 0) return false;
    const QDeadlineTimer deadline(waitMs);
    const WakeTimer timer(waitMs);
    if (!timer.Armed()) return false;
    // Another signal may end the wait early: waited again until the time is up.
    while (::flock(fd, LockOperation(mode)) != 0) {
        if (errno != EINTR || deadline.hasExpired()) return false;
    }
    return true;
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode, int waitMs) {
    const QByteArray native = EncodeFileName(path);
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file its owner may write but not read can still be locked through a write handle,
    // which does not touch its content.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    ownsFd_ = true;
    locked_ = TryLock(fd_, mode, waitMs);
}

FileLock::FileLock(int fd, Mode mode, int waitMs) : fd_(fd) {
    locked_ = fd_ >= 0 && TryLock(fd_, mode, waitMs);
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    if (locked_) ::flock(fd_, LOCK_UN);
    if (ownsFd_) ::close(fd_);
}
