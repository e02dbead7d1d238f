#pragma once

#include <QProcess>
#include <QString>

// An advisory lock on a file held by another process (the flock utility) for this object's
// life, as another copy of the editor would hold it.
class OtherProcessLock {
  public:
    enum class Mode { Shared, Exclusive };
    OtherProcessLock(const QString& path, Mode mode);
    ~OtherProcessLock();
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    // True once the other process holds the lock.
    bool Held() const { return held_; }

  private:
    QProcess process_;
    bool held_ = false;
};
