#include "tests/support/OtherProcessLock.h"

OtherProcessLock::OtherProcessLock(const QString& path, Mode mode) {
    // The lock is held while the command runs: it reports, then waits for its input to end.
    process_.start(QStringLiteral("flock"),
                   {mode == Mode::Shared ? QStringLiteral("-s") : QStringLiteral("-x"), path,
                    QStringLiteral("-c"), QStringLiteral("echo locked; cat >/dev/null")});
    if (!process_.waitForStarted()) return;
    while (!process_.canReadLine() && process_.waitForReadyRead()) {
    }
    held_ = process_.readLine().trimmed() == "locked";
}

OtherProcessLock::~OtherProcessLock() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished()) process_.kill();
}
