#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PagedText.h"

// Goes through the rest of a file read in pages on a thread of its own, a part at a time, so
// that the editor shows and edits the file's start meanwhile. The parts wait here until the
// thread that reads the text takes them (TakeParts) and joins them to its end.
class PagedTextLoader {
  public:
    // How much of the file a part goes through: a few milliseconds of work for each side.
    static constexpr qint64 kPartBytes = qint64(16) << 20;

    // Starts at once. `onPart` runs on the loader's thread after each part is ready; it may
    // run after the loader has been told to stop, never once the destructor has returned.
    PagedTextLoader(std::shared_ptr<PagedText> text, std::function<void()> onPart);
    // Stops going through the file (within a part) and waits for the thread.
    ~PagedTextLoader();
    PagedTextLoader(const PagedTextLoader&) = delete;
    PagedTextLoader& operator=(const PagedTextLoader&) = delete;

    // The parts ready, in order, each for PagedText::Extend and then the editor's buffer.
    std::vector<PagedText::Part> TakeParts();
    // Waits until the file has been gone through to its end (or a read failed), at most for
    // `most`; true when it has been. From then on no part waits for room: the one who waits
    // takes them as they come.
    bool WaitForEnd(std::chrono::milliseconds most);
    // Whether the last part has been taken.
    bool Done() const { return done_; }

  private:
    void Run();

    std::shared_ptr<PagedText> text_;
    std::function<void()> onPart_;
    std::mutex mutex_;
    std::deque<PagedText::Part> parts_;
    // At most this many parts wait: a thread that reads the text slowly holds the loader back
    // rather than parts piling up.
    static constexpr size_t kWaiting = 8;
    std::condition_variable taken_;  // a part taken or made, the limit lifted, a stop
    bool unlimited_ = false;
    bool finished_ = false;  // the loader's thread has made its last part
    bool done_ = false;      // and it has been taken
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
