// The advisory lock shared by documents and the settings: on a file or a folder, against a
// holder in another process, with and without a wait.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/files/FileLock.h"
#include "tests/support/OtherProcessLock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

using Mode = FileLock::Mode;
// Q_DECLARE_METATYPE lets the enum travel in the QVariant behind a test data column and QFETCH. It
// has to be used at global scope, which is why the one for Holder comes after the unnamed
// namespace closes.
Q_DECLARE_METATYPE(FileLock::Mode)

namespace {

enum class Holder { None, Shared, Exclusive };

}  // namespace
Q_DECLARE_METATYPE(Holder)

class TestFileLock : public QObject {
    Q_OBJECT

  private:
    // One folder serves every row, so "file" is rewritten and "folder" found again by later rows;
    // mkpath also succeeds on a folder that exists.
    QTemporaryDir dir_;

  private slots:
    void locksAgainstAnotherProcess_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("locked");
        // The six cases run once for a file and once for a folder, twelve rows in all. Shared goes
        // with shared; an exclusive lock on either side is a conflict.
        for (bool folder : {false, true}) {
            const char* what = folder ? "folder" : "file";
            QTest::addRow("%s, free, exclusive", what)
                << folder << Holder::None << Mode::Exclusive << 0 << true;
            QTest::addRow("%s, free, shared", what)
                << folder << Holder::None << Mode::Shared << 0 << true;
            QTest::addRow("%s, shared held, shared", what)
                << folder << Holder::Shared << Mode::Shared << 0 << true;
            QTest::addRow("%s, shared held, exclusive", what)
                << folder << Holder::Shared << Mode::Exclusive << 0 << false;
            QTest::addRow("%s, exclusive held, shared", what)
                << folder << Holder::Exclusive << Mode::Shared << 0 << false;
            // The holder keeps its lock for the whole 300 ms, so the attempt must fail, and no
            // sooner than that.
            QTest::addRow("%s, exclusive held, exclusive, waiting", what)
                << folder << Holder::Exclusive << Mode::Exclusive << 300 << false;
        }
    }
    void locksAgainstAnotherProcess() {
        QFETCH(bool, folder);
        QFETCH(Holder, holder);
        QFETCH(Mode, mode);
        QFETCH(int, waitMs);
        QFETCH(bool, locked);
        const QString path =
            dir_.filePath(folder ? QStringLiteral("folder") : QStringLiteral("file"));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            WriteBytes(path, "text");
        }
        // Stays null for Holder::None. Otherwise the lock must be confirmed as held before ours is
        // tried, or a conflict row could get in first and succeed.
        std::unique_ptr<OtherProcessLock> other;
        if (holder != Holder::None) {
            other = std::make_unique<OtherProcessLock>(
                path, holder == Holder::Shared ? OtherProcessLock::Mode::Shared
                                               : OtherProcessLock::Mode::Exclusive);
            QVERIFY(other->Held());
        }
        // Started before the lock is made, because the waiting happens inside the FileLock
        // constructor.
        QElapsedTimer timer;
        timer.start();
        const FileLock lock(path, mode, waitMs);
        QCOMPARE(lock.Locked(), locked);
        // Checked for refused locks too: an existing path yields a descriptor even when its lock
        // is not granted.
        QVERIFY(lock.Descriptor() >= 0);
        // A wait that cannot be met ends when its time is up, not before.
        if (!locked) QVERIFY(timer.elapsed() >= waitMs);
    }

    // A holder that lets go during the wait hands the lock over at once.
    void waitEndsWhenTheHolderLetsGo() {
        const QString path = dir_.filePath(QStringLiteral("handed-over"));
        WriteBytes(path, "text");
        auto other = std::make_unique<OtherProcessLock>(path, OtherProcessLock::Mode::Exclusive);
        QVERIFY(other->Held());
        // The thread destroys the holder after 200 ms, while this thread is waiting in the
        // FileLock constructor below.
        std::unique_ptr<QThread> release(QThread::create([&] {
            QThread::msleep(200);
            other.reset();
        }));
        release->start();
        // The 5000 ms limit leaves ample room beyond the 200 ms hold, even on a slow machine.
        const FileLock lock(path, Mode::Exclusive, 5000);
        QVERIFY(lock.Locked());
        // The lambda uses `other` by reference, and a QThread must not be destroyed while running,
        // so the thread has to finish before these locals go.
        release->wait();
    }

    // With nothing at the path there is nothing to open, so the descriptor is -1, unlike a refused
    // lock on an existing file.
    void missingFileIsNotLocked() {
        const FileLock lock(dir_.filePath(QStringLiteral("missing")), Mode::Shared, 100);
        QVERIFY(!lock.Locked());
        QCOMPARE(lock.Descriptor(), -1);
    }
};

QUILLET_TEST_MAIN(TestFileLock)
#include "test_file_lock.moc"
