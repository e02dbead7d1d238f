#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

// A helper program of the fault tests, run as a child process that the test can kill at any
// moment. Nothing here is mocked: the child does the real save.
class FaultProcess {
  public:
    // Starts the helper of that name beside the test executable.
    FaultProcess(const QString& helper, const QStringList& args);
    ~FaultProcess();
    FaultProcess(const FaultProcess&) = delete;
    FaultProcess& operator=(const FaultProcess&) = delete;

    // Waits for the child's line "ready"; false when it ended first.
    bool WaitReady();
    // Sends a line to the child's standard input.
    void Send(const char* line);
    // Kills the child with SIGKILL and reaps it.
    void Kill();
    // Waits for the child to end: its exit code, or 128 + the signal that ended it.
    int Wait();
    // What the child wrote on standard error, once it has ended.
    QString Errors() const { return errors_; }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int errFromChild_ = -1;
    QString errors_;
};

// The full path of a helper program built beside the test executable.
QString HelperPath(const QString& name);

// Whether the folder's filesystem makes files without a name (O_TMPFILE). Where it does not,
// a save can only write to a named temporary file, which a kill during the write leaves behind.
bool UnnamedFilesSupported(const QString& folder);

// Sleeps that long, through interruptions by signals.
void SleepMicroseconds(long microseconds);
