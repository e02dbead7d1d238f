#pragma once

#include <QString>

// An advisory lock (flock) on an open file or folder, held for the object's life. Two copies
// of the editor respect each other's locks; nothing is mandatory on this platform. The
// system drops the lock when a program ends, however it ends.
class FileLock {
  public:
    enum class Mode { Shared, Exclusive };

    // Opens the file (or folder) read-only and locks it, waiting up to `waitMs` for another
    // holder to let go; Locked() tells whether both worked. A file that does not exist gives
    // an unlocked object.
    FileLock(const QString& path, Mode mode, int waitMs = 0);
    // Locks a file the caller has open; the caller keeps the descriptor.
    FileLock(int fd, Mode mode, int waitMs = 0);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Locked() const { return locked_; }
    // The descriptor the lock is held on, or -1.
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    bool ownsFd_ = false;
    bool locked_ = false;
};
