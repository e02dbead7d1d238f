#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/SharedText.h"
#include "recovery/JournalFormat.h"

namespace recovery {

// Keeps one document's recovery journal on disk, from a thread of its own, so that an edit
// costs the editor no more than handing over its bytes. What it is given is on disk (appended
// and flushed with fdatasync) within `delay` plus the time of the write. The file is created
// readable by its owner only and locked (flock) for as long as this writer uses it, so no
// other copy of the editor takes it for the journal of a copy that ended.
class JournalWriter {
  public:
    explicit JournalWriter(QString folder,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(200));
    // Finishes what it was given; the file stays unless Discard() came last.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts a journal with this text and document, replacing the current one if any. With
    // `replacing`, the new journal takes the place of that file, atomically. The text is
    // written from where it lies, on the thread, at once rather than after the delay.
    void Begin(SharedText text, const DocumentInfo& info, const QString& replacing = {});
    void Begin(const QByteArray& text, const DocumentInfo& info, const QString& replacing = {}) {
        Begin(SharedText::Of(text), info, replacing);
    }
    // Starts a journal on the file the text was read from, as Begin does: the file's record
    // and these edits of its text, no copy of it. Such a journal is never compacted, as there
    // is no text of its own to write again; its edits go on after it.
    void BeginOnFile(const BaseFile& file, const DocumentInfo& info, std::vector<TextEdit> edits,
                     const QString& replacing = {});
    // The text changed at `position`: `removed` characters gave way to `inserted`.
    void Edit(qsizetype position, qsizetype removed, const QByteArray& inserted);
    // True when the edits have outgrown the snapshot: time for Compact().
    bool WantsCompaction() const;
    // A new journal from the current text, dropping the edits that led to it.
    void Compact(SharedText text);
    void Compact(const QByteArray& text) { Compact(SharedText::Of(text)); }
    // Removes the journal: nothing is left to recover.
    void Discard();
    // Returns once everything given so far is on disk.
    void Flush();

    bool Active() const { return active_; }
    // The journal file, once the thread has created it; empty before and after.
    QString Path() const;
    // True when a write to the journal failed; the next journal tries again.
    bool Failed() const { return failed_; }

    // Edits are on disk within this: the delay, with room for the write itself.
    static constexpr std::chrono::milliseconds kDefaultDelay{200};
    // A journal is compacted once its edits take more than its snapshot, or this.
    static constexpr qsizetype kMinCompactionBytes = 1 << 20;
    // ... or once it holds this many edits, so that replaying it stays quick in a large text.
    static constexpr qsizetype kMaxEdits = 100'000;

  private:
    struct Item {
        enum class Kind { Begin, Edit, Discard } kind;
        qsizetype position = 0;
        qsizetype removed = 0;
        QByteArray bytes;  // the inserted text
        SharedText text;   // the snapshot
        DocumentInfo info;
        QString replacing;
        bool compaction = false;
        std::optional<BaseFile> base{};  // in place of the snapshot
        std::vector<TextEdit> edits{};   // and the edits of its text so far
    };

    void Enqueue(Item item);
    void Run();
    void Process(std::vector<Item>& batch);
    void WriteFresh(const Item& item);
    void AppendEdits(std::vector<Item>& edits);
    void RemoveFile();
    bool WriteAll(int fd, const QByteArray& bytes);
    bool WriteAll(int fd, const char* data, qsizetype size);
    // The snapshot record of the text, written a block at a time.
    bool WriteSnapshot(int fd, const SharedText& text);
    // Closes the journal, removing its file unless it is `keep`.
    void CloseJournal(const QString& keep);

    const QString folder_;
    const std::chrono::milliseconds delay_;
    bool active_ = false;  // the editor's view: a journal has begun and not been discarded
    bool onFile_ = false;  // ... and it is on a file
    std::atomic<qsizetype> snapshotBytes_{0};
    std::atomic<qsizetype> editBytes_{0};
    qsizetype edits_ = 0;
    std::atomic<bool> failed_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::vector<Item> queue_;
    uint64_t enqueued_ = 0;
    uint64_t done_ = 0;
    bool flushWanted_ = false;
    bool stop_ = false;
    QString path_;  // guarded by mutex_ for Path(); written by the thread only

    // The thread's own: the open, locked journal, its length and its document.
    int fd_ = -1;
    qint64 fileBytes_ = 0;
    DocumentInfo info_;
    std::thread thread_;
};

}  // namespace recovery
