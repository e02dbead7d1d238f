/*
 * Runs a helper program with its standard streams on pipes, so that a test can wait for it, send
 * it lines, kill it and read its errors. A positive pid_ marks a child not yet reaped; Kill and
 * Wait do nothing without one. Kill ends in Wait, which reaps the child and then collects its
 * error output.
 */
#include "tests/faults/FaultProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <vector>

QString HelperPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

FaultProcess::FaultProcess(const QString& helper, const QStringList& args) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        return;
    }
    // Built before the fork, so the child only has to redirect and exec. argv points into storage,
    // which must not change after this. A failed exec shows up in Wait as exit code 127.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(HelperPath(helper)));
    for (const QString& a : args) storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    errFromChild_ = err[0];
}

FaultProcess::~FaultProcess() {
    if (pid_ > 0) Kill();
    for (int fd : {toChild_, fromChild_, errFromChild_}) {
        if (fd >= 0) ::close(fd);
    }
}

bool FaultProcess::WaitReady() {
    QByteArray line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing after the newline is consumed.
        const ssize_t n = ::read(fromChild_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return line == "ready";
        line += c;
    }
}

void FaultProcess::Send(const char* line) {
    const QByteArray bytes = QByteArray(line) + '\n';
    (void)!::write(toChild_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void FaultProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Wait();
}

int FaultProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared once reaped, so the destructor cannot signal a process that has since been given the
    // same id.
    pid_ = -1;
    QByteArray err;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(errFromChild_, buf, sizeof buf)) > 0) err.append(buf, n);
    errors_ = QString::fromLocal8Bit(err).trimmed();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

bool UnnamedFilesSupported(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void SleepMicroseconds(long microseconds) {
    // 1,500,000 becomes 1 s and 500,000,000 ns. When a signal interrupts, nanosleep puts the time
    // left in ts, and the loop sleeps just that.
    timespec ts{microseconds / 1000000, (microseconds % 1000000) * 1000};
    while (::nanosleep(&ts, &ts) != 0) {
    }
}
