/*
 * Runs IndexMore on a worker thread and queues each part under mutex_ for the thread that reads
 * the text. One condition variable serves both sides: the worker sleeps on it while the queue is
 * full, WaitForEnd until the last part is queued. Destruction sets stop_ and joins.
 */
#include "platform/PagedTextLoader.h"

PagedTextLoader::PagedTextLoader(std::shared_ptr<PagedText> text, std::function<void()> onPart)
    : text_(std::move(text)), onPart_(std::move(onPart)), thread_([this] { Run(); }) {}

PagedTextLoader::~PagedTextLoader() {
    {
        // Setting stop_ under the mutex keeps the worker from testing it, missing the notification
        // and then sleeping on.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    taken_.notify_all();
    thread_.join();
}

void PagedTextLoader::Run() {
    bool last = false;
    while (!last && !stop_) {
        PagedText::Part part = text_->IndexMore(kPartBytes);
        last = part.last;
        {
            std::unique_lock lock(mutex_);
            parts_.push_back(std::move(part));
            finished_ = last;
            taken_.notify_all();
        }
        // Called with the mutex released, so onPart_ may itself call TakeParts.
        if (onPart_) onPart_();
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [this] { return stop_ || unlimited_ || parts_.size() < kWaiting; });
    }
}

std::vector<PagedText::Part> PagedTextLoader::TakeParts() {
    std::vector<PagedText::Part> parts;
    const std::lock_guard lock(mutex_);
    parts.reserve(parts_.size());
    for (PagedText::Part& part : parts_) parts.push_back(std::move(part));
    parts_.clear();
    if (finished_) done_ = true;
    taken_.notify_all();
    return parts;
}

bool PagedTextLoader::WaitForEnd(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    unlimited_ = true;
    taken_.notify_all();
    return taken_.wait_for(lock, most, [this] { return finished_; });
}
