#pragma once

#include <fcntl.h>

#include <QtGlobal>
#include <algorithm>

// Writes a file from its start and starts the disk's writing of it as it goes, a stretch at
// a time, so that the flush at the end waits for the last stretch only and not for the whole
// file. The start is a hint: the flush still reports any error.
class TEarlyWriteback {
  public:
    explicit TEarlyWriteback(int fd) : fd_(fd) {}

    // Writes `size` more bytes through `writeAt(data, n, at)`, which writes n bytes at the
    // file offset `at` and says whether it did.
    template <class WriteAt>
    bool Write(const char* data, qsizetype size, WriteAt&& writeAt) {
        while (size > 0) {
            const qsizetype n = std::min<qsizetype>(size, kStretch - (written_ - started_));
            if (!writeAt(data, n, written_)) return false;
            written_ += n;
            data += n;
            size -= n;
            if (written_ - started_ == kStretch) StartWriting();
        }
        return true;
    }

    // How many bytes have been written.
    off_t Written() const { return written_; }

  private:
    static constexpr off_t kStretch = off_t{8} << 20;

    void StartWriting() {
        ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }

    int fd_;
    off_t written_ = 0;
    off_t started_ = 0;
};
