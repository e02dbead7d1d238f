#include "recovery/JournalWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

#include "recovery/JournalFolder.h"

namespace recovery {

namespace {

QString NewJournalName(const QString& folder) {
    const quint64 id = QRandomGenerator::system()->generate64();
    return folder + u'/' + QString::number(::getpid()) + u'-' + QString::number(id, 16) +
           JournalSuffix();
}

void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Joins an edit to the one before it when it goes on where that one left off: typing, and
// backspacing over what was just typed. The journal then holds a word, not its letters.
bool MergeInto(qsizetype position, QByteArray& inserted, qsizetype nextPos, qsizetype nextRemoved,
               const QByteArray& nextInserted) {
    const qsizetype end = position + inserted.size();
    if (nextRemoved == 0 && nextPos == end) {
        inserted += nextInserted;
        return true;
    }
    if (nextInserted.isEmpty() && nextPos + nextRemoved == end && nextRemoved <= inserted.size()) {
        inserted.chop(nextRemoved);
        return true;
    }
    return false;
}

}  // namespace

JournalWriter::JournalWriter(QString folder, std::chrono::milliseconds delay)
    : folder_(std::move(folder)), delay_(delay), thread_([this] { Run(); }) {}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::Begin(SharedText text, const DocumentInfo& info, const QString& replacing) {
    active_ = true;
    onFile_ = false;
    snapshotBytes_ = text.Size() + kRecordOverhead;
    editBytes_ = 0;
    edits_ = 0;
    Enqueue({Item::Kind::Begin, 0, 0, {}, std::move(text), info, replacing});
}

void JournalWriter::BeginOnFile(const BaseFile& file, const DocumentInfo& info,
                                std::vector<TextEdit> edits, const QString& replacing) {
    active_ = true;
    onFile_ = true;
    snapshotBytes_ = BaseFileRecord(file).size();
    editBytes_ = 0;
    edits_ = 0;
    Item item{Item::Kind::Begin, 0, 0, {}, {}, info, replacing};
    item.base = file;
    item.edits = std::move(edits);
    Enqueue(std::move(item));
}

void JournalWriter::Edit(qsizetype position, qsizetype removed, const QByteArray& inserted) {
    if (!active_) return;
    // An estimate until the thread has merged and written it: enough to time a compaction.
    editBytes_ += inserted.size() + 16 + kRecordOverhead;
    ++edits_;
    Enqueue({Item::Kind::Edit, position, removed, inserted, {}, {}, {}});
}

bool JournalWriter::WantsCompaction() const {
    return active_ && !onFile_ &&
           (editBytes_ > std::max(snapshotBytes_.load(), kMinCompactionBytes) ||
            edits_ > kMaxEdits);
}

void JournalWriter::Compact(SharedText text) {
    if (!active_ || onFile_) return;
    snapshotBytes_ = text.Size() + kRecordOverhead;
    editBytes_ = 0;
    edits_ = 0;
    // The document is the one the journal began with: the thread keeps it.
    Enqueue({Item::Kind::Begin, 0, 0, {}, std::move(text), {}, {}, true});
}

void JournalWriter::Discard() {
    if (!active_) return;
    active_ = false;
    Enqueue({Item::Kind::Discard, 0, 0, {}, {}, {}, {}});
}

void JournalWriter::Flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = enqueued_;
    if (done_ >= target) return;
    flushWanted_ = true;
    wake_.notify_all();
    written_.wait(lock, [&] { return done_ >= target; });
}

QString JournalWriter::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void JournalWriter::Enqueue(Item item) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = queue_.empty();
        queue_.push_back(std::move(item));
        ++enqueued_;
    }
    // Only the first item wakes the thread; it then waits out the delay for the rest, so a
    // burst of edits (Replace All) costs no wake-up each.
    if (first) wake_.notify_all();
}

void JournalWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || flushWanted_ || !queue_.empty(); });
        if (queue_.empty() && stop_) break;
        // Edits that come close together go to disk in one write and one flush. A new journal
        // starts at once: its snapshot, the larger write, is then done while the keys that
        // follow are typed, and they wait the delay after it. A journal no longer wanted (the
        // text was saved) goes at once too: nothing comes after it to be batched.
        const bool beginOrEnd = std::any_of(queue_.begin(), queue_.end(), [](const Item& i) {
            return i.kind == Item::Kind::Begin || i.kind == Item::Kind::Discard;
        });
        if (!stop_ && !flushWanted_ && !beginOrEnd)
            wake_.wait_for(lock, delay_, [&] { return stop_ || flushWanted_; });
        std::vector<Item> batch;
        batch.swap(queue_);
        const uint64_t upTo = enqueued_;
        lock.unlock();
        Process(batch);
        lock.lock();
        done_ = upTo;
        if (queue_.empty()) flushWanted_ = false;
        written_.notify_all();
    }
}

void JournalWriter::Process(std::vector<Item>& batch) {
    std::vector<Item> edits;
    for (Item& item : batch) {
        switch (item.kind) {
            case Item::Kind::Edit:
                if (!edits.empty()) {
                    Item& last = edits.back();
                    if (MergeInto(last.position, last.bytes, item.position, item.removed,
                                  item.bytes))
                        break;
                }
                edits.push_back(std::move(item));
                break;
            case Item::Kind::Begin:
                AppendEdits(edits);
                WriteFresh(item);
                break;
            case Item::Kind::Discard:
                edits.clear();
                RemoveFile();
                break;
        }
    }
    AppendEdits(edits);
}

bool JournalWriter::WriteAll(int fd, const QByteArray& bytes) {
    return WriteAll(fd, bytes.constData(), bytes.size());
}

bool JournalWriter::WriteAll(int fd, const char* data, qsizetype size) {
    const char* p = data;
    qsizetype left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool JournalWriter::WriteSnapshot(int fd, const SharedText& text) {
    // Large ranges go out as they lie, a block at a time; the small ones of a much edited text
    // are gathered first, so that they take few writes.
    constexpr qsizetype kBlock = 1 << 20;
    SnapshotParts record(text.Size());
    QByteArray gathered;
    bool ok = WriteAll(fd, record.Head());
    const auto flushGathered = [&] {
        if (ok && !gathered.isEmpty()) ok = WriteAll(fd, gathered);
        gathered.truncate(0);  // its room is kept for the next ones
    };
    text.ForEachRange([&](const char* data, qsizetype size) {
        if (!ok) return;
        if (size < kBlock / 16) {
            record.Add(data, size);
            gathered.append(data, size);
            if (gathered.size() >= kBlock) flushGathered();
            return;
        }
        flushGathered();
        // Checked and written a block at a time, while the block is still in the cache.
        for (qsizetype at = 0; ok && at < size; at += kBlock) {
            const qsizetype n = std::min(kBlock, size - at);
            record.Add(data + at, n);
            ok = WriteAll(fd, data + at, n);
        }
    });
    flushGathered();
    return ok && WriteAll(fd, record.Tail());
}

void JournalWriter::WriteFresh(const Item& item) {
    const bool compaction = item.compaction;
    // A journal that cannot be started for another text leaves none of the one before: the
    // edits that follow belong to the new text, never to the old journal. A compaction that
    // fails leaves the journal as it was, and the edits go on after it.
    const auto fail = [this, compaction] {
        failed_ = true;
        if (!compaction) CloseJournal({});
    };
    if (!compaction) info_ = item.info;
    if (!EnsureJournalFolder(folder_)) {
        fail();
        return;
    }
    QString target = path_;
    if (!compaction && !item.replacing.isEmpty()) target = item.replacing;
    if (target.isEmpty()) target = NewJournalName(folder_);
    // Written beside it and renamed over it once complete, so the journal on disk is always
    // whole: the old one until the new one is.
    const QString temp = target + TempSuffix();
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail();
        return;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    QByteArray head = JournalHeader();
    head += DocumentRecord(info_);
    qint64 bytes = head.size() + item.text.Size() + kRecordOverhead;
    if (item.base) {
        // The file stands for the text: its record, then the edits made to it so far.
        head += BaseFileRecord(*item.base);
        for (const TextEdit& e : item.edits) head += EditRecord(e.position, e.removed, e.inserted);
        bytes = head.size();
    }
    const bool ok = WriteAll(fd, head) && (item.base || WriteSnapshot(fd, item.text)) &&
                    ::fdatasync(fd) == 0 &&
                    ::rename(tempName.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        ::close(fd);
        fail();
        return;
    }
    SyncFolder(folder_);
    // A journal of another document is done with now that this one has taken over.
    CloseJournal(target);
    fd_ = fd;
    fileBytes_ = bytes;
    std::lock_guard lock(mutex_);
    path_ = target;
}

void JournalWriter::CloseJournal(const QString& keep) {
    if (fd_ < 0) return;
    if (path_ != keep) ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    fileBytes_ = 0;
    std::lock_guard lock(mutex_);
    path_.clear();
}

void JournalWriter::AppendEdits(std::vector<Item>& edits) {
    if (edits.empty()) return;
    if (fd_ < 0) {
        edits.clear();
        return;
    }
    QByteArray out;
    for (const Item& e : edits) out += EditRecord(e.position, e.removed, e.bytes);
    edits.clear();
    if (WriteAll(fd_, out) && ::fdatasync(fd_) == 0) {
        fileBytes_ += out.size();
        return;
    }
    // Cut back to the last whole record, so the edits that follow are not lost behind it.
    failed_ = true;
    if (::ftruncate(fd_, fileBytes_) != 0) return;
    ::lseek(fd_, fileBytes_, SEEK_SET);
}

void JournalWriter::RemoveFile() { CloseJournal({}); }

}  // namespace recovery
