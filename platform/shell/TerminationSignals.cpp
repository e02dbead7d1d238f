/*
 * Turns SIGTERM and SIGHUP into a call of the handler from the event loop: the signal handler only
 * writes a byte to a pipe, whose read end wakes a socket notifier.
 */
#include "platform/shell/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace {

std::array<int, 2> pipeFds = {-1, -1};
constexpr std::array kSignals = {SIGTERM, SIGHUP};

void OnSignal(int /*signal*/) {
    // write() may change errno, which the interrupted code may still be about to read.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    // The pipe is shared and stays open for a later object; without one, no signal action is
    // installed.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Readable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) ::sigaction(s, &action, nullptr);
}

void TerminationSignals::Readable() {
    std::array<char, 64> bytes{};
    // Drained before the handler runs, so several signals waiting together lead to one call.
    while (::read(pipeFds[0], bytes.data(), bytes.size()) > 0) {
    }
    if (handler_) handler_();
}
