#pragma once

#include <QByteArray>
#include <functional>
#include <utility>

// A file's new content as the writers take it: produced in order, block by block, so that it
// never has to be whole in memory.
// Takes the next block; false stops the content. The bytes are the writer's only during the
// call.
using TBlockSink = std::function<bool(const char* data, qsizetype size)>;

class TContentSource {
  public:
    TContentSource() = default;
    virtual ~TContentSource() = default;
    TContentSource(const TContentSource&) = delete;
    TContentSource& operator=(const TContentSource&) = delete;

    // Gives every block of the content to the sink in order; false when the sink stopped it.
    // The same blocks at each call, and nothing thrown once the first block is given.
    virtual bool Produce(const TBlockSink& sink) const = 0;
    // The content's size in bytes: by default by producing it and counting.
    virtual qint64 Size() const;
    // Called before the content is written over the open file `fd` in place: a content that
    // reads from that very file makes itself independent of it first. False when it cannot,
    // and then nothing is written.
    virtual bool MakeIndependentOf(int /*fd*/) const { return true; }
};

// A content held whole.
class TBytesSource final : public TContentSource {
  public:
    explicit TBytesSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool Produce(const TBlockSink& sink) const override {
        return bytes_.isEmpty() || sink(bytes_.constData(), bytes_.size());
    }
    qint64 Size() const override { return bytes_.size(); }

  private:
    QByteArray bytes_;
};
