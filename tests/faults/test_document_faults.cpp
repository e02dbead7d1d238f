// Faults injected for real into saves of the document writer, each in a process of its own
// (fault_save_text): a file-size limit at many offsets, rights that refuse the save, and
// SIGKILL at random moments, on both save paths: the replacement beside the file and the
// in-place write (taken for a file with a second hard link). After each, the file on disk holds
// its complete old content or the complete new content, or the kept copy holds the whole old
// content and the next start puts it back; nothing is left beside the file.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "tests/faults/FaultProcess.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kFailedExit = 3;

// Editor text of `size` bytes with CR LF breaks, different for each `seed`.
QByteArray EditorText(qsizetype size, char seed) {
    QByteArray text;
    text.reserve(size);
    for (qsizetype i = 0; text.size() < size; ++i) {
        if (i % 61 == 60 && text.size() + 2 <= size) {
            text += "\r\n";
        } else {
            text += static_cast<char>('A' + (seed + i) % 26);
        }
    }
    return text;
}

// The bytes of `actual` that are neither where `a` has them nor where `b` has them: zero when
// actual is one of them whole.
qsizetype BytesLost(const QByteArray& actual, const QByteArray& a, const QByteArray& b) {
    if (actual == a || actual == b) return 0;
    return std::max(a.size(), b.size());
}

}  // namespace

class DocumentFaultsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString Folder() const { return dir_.filePath(QStringLiteral("docs")); }
    QString Target() const { return Folder() + QStringLiteral("/letter.txt"); }
    // A second name of the target, which sends a save down the in-place path.
    QString OtherLink() const { return Folder() + QStringLiteral("/other-name.txt"); }
    QString Source(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString Cache() const { return dir_.filePath(QStringLiteral("cache")); }
    QString KeptFolder() const { return Cache() + QStringLiteral("/files/kept"); }
    // Every name in the target's folder but the target: what a save left behind.
    QStringList Strays() const {
        QStringList names = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("letter.txt"));
        names.removeAll(QStringLiteral("other-name.txt"));
        return names;
    }
    // What the in-place path left in its kept-copy folder.
    QStringList KeptCopies() const {
        return QDir(KeptFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    void LinkAgain() const {
        QVERIFY(::link(QFile::encodeName(Target()).constData(),
                       QFile::encodeName(OtherLink()).constData()) == 0);
    }
    QStringList CacheArgs() const { return {QStringLiteral("--cache"), Cache()}; }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The temporary folder itself must be passable for the unprivileged helper.
        QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    }
    void init() {
        QDir(Folder()).removeRecursively();
        QDir(Cache()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
        QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), 0777) == 0);
        QVERIFY(QDir().mkpath(Cache()));
        QVERIFY(::chmod(QFile::encodeName(Cache()).constData(), 0777) == 0);
    }

    // The save fails at every offset below the new text's size, and the old file stays byte
    // for byte; at and above it the save succeeds.
    void fileSizeLimit_data() {
        QTest::addColumn<qsizetype>("oldSize");
        QTest::addColumn<qsizetype>("newSize");
        QTest::addColumn<QList<long>>("limits");
        QTest::addColumn<bool>("inPlace");
        // The smallest limit that lets the save through: the new text's size, and in place
        // the kept copy of the old text too (which the limit also binds).
        QTest::addColumn<long>("fitsFrom");
        // 0: the text whole; else held in that many pieces, written block by block.
        QTest::addColumn<int>("pieces");
        QList<long> everyOffset;
        for (long limit = 0; limit <= 300; ++limit) everyOffset << limit;
        QTest::newRow("small text, every offset")
            << qsizetype(120) << qsizetype(300) << everyOffset << false << 300L << 0;
        QTest::newRow("in place, small text, every offset")
            << qsizetype(120) << qsizetype(300) << everyOffset << true << 300L << 0;
        QTest::newRow("small text in pieces, every offset")
            << qsizetype(120) << qsizetype(300) << everyOffset << false << 300L << 7;
        QList<long> spread;
        for (long limit = 0; limit < (1 << 20); limit += 21841) spread << limit;
        for (long edge :
             {4095L, 4096L, 4097L, 16383L, 16384L, 16385L, 65536L, (1L << 20) - 1, 1L << 20}) {
            spread << edge;
        }
        QTest::newRow("1 MB text, buffer edges")
            << qsizetype(5000) << qsizetype(1 << 20) << spread << false << (1L << 20) << 0;
        QTest::newRow("in place, 1 MB text, buffer edges")
            << qsizetype(5000) << qsizetype(1 << 20) << spread << true << (1L << 20) << 0;
        // Three blocks and a bit in pieces that end near and across the blocks' edges.
        QList<long> blockEdges;
        for (long edge = 1L << 20; edge <= 3L << 20; edge += 1L << 20) {
            blockEdges << edge - 1 << edge << edge + 1 << edge + 4097;
        }
        QTest::newRow("3 MB text in pieces, block edges")
            << qsizetype(5000) << qsizetype((3 << 20) + 999) << blockEdges << false
            << long((3 << 20) + 999) << 1001;
        QTest::newRow("in place, 3 MB text in pieces, block edges")
            << qsizetype(5000) << qsizetype((3 << 20) + 999) << blockEdges << true
            << long((3 << 20) + 999) << 1001;
        QTest::newRow("shorter new text") << qsizetype(70000) << qsizetype(3000)
                                          << QList<long>{0, 1, 2999, 3000} << false << 3000L << 0;
        QTest::newRow("in place, shorter new text")
            << qsizetype(70000) << qsizetype(3000)
            << QList<long>{0, 1, 2999, 3000, 50000, 69999, 80000} << true << 80000L << 0;
    }
    void fileSizeLimit() {
        QFETCH(qsizetype, oldSize);
        QFETCH(qsizetype, newSize);
        QFETCH(QList<long>, limits);
        QFETCH(bool, inPlace);
        QFETCH(long, fitsFrom);
        QFETCH(int, pieces);
        const QStringList inPieces =
            pieces > 0 ? QStringList{QStringLiteral("--pieces"), QString::number(pieces)}
                       : QStringList();
        const QByteArray oldText = EditorText(oldSize, 1);
        const QByteArray newText = EditorText(newSize, 2);
        WriteBytes(Source("new"), newText);
        qsizetype lost = 0;
        for (long limit : limits) {
            QFile::remove(OtherLink());
            WriteBytes(Target(), oldText);
            if (inPlace) LinkAgain();
            FaultProcess save(QStringLiteral("fault_save_text"),
                              CacheArgs() + inPieces +
                                  QStringList{QStringLiteral("--fsize"), QString::number(limit),
                                              QStringLiteral("save"), Target(), Source("new")});
            const int code = save.Wait();
            const QByteArray after = BytesOf(Target());
            lost += BytesLost(after, oldText, newText);
            if (inPlace) QCOMPARE(BytesOf(OtherLink()), after);
            QCOMPARE(KeptCopies(), QStringList());
            if (limit < fitsFrom) {
                QCOMPARE(code, kFailedExit);
                QCOMPARE(save.Errors(), QStringLiteral("Failed to Save Stream"));
                QCOMPARE(after, oldText);
            } else {
                QCOMPARE(code, 0);
                QCOMPARE(after, newText);
            }
            QCOMPARE(Strays(), QStringList());
        }
        qInfo("%lld file-size limits injected, %lld bytes lost", qlonglong(limits.size()),
              qlonglong(lost));
        QCOMPARE(lost, 0);
    }

    // Saves the rights refuse fail before anything is written, with the path as given.
    void saveRefused_data() {
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<int>("targetMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("read-only file") << false << true << 0444 << 0777 << false;
        QTest::newRow("read-only file, unprivileged") << true << true << 0444 << 0777 << false;
        QTest::newRow("new file in read-only folder, unprivileged")
            << true << false << 0 << 0555 << false;
        QTest::newRow("missing folder") << false << false << 0 << 0777 << true;
        QTest::newRow("missing folder, unprivileged") << true << false << 0 << 0777 << true;
    }
    void saveRefused() {
        QFETCH(bool, asNobody);
        QFETCH(bool, targetExists);
        QFETCH(int, targetMode);
        QFETCH(int, folderMode);
        QFETCH(bool, folderMissing);
        const QByteArray oldText = EditorText(900, 3);
        WriteBytes(Source("new"), EditorText(2000, 4));
        QString target = Target();
        if (folderMissing) target = Folder() + QStringLiteral("/missing/letter.txt");
        if (targetExists) {
            WriteBytes(target, oldText);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), targetMode) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), folderMode) == 0);
        QStringList args;
        if (asNobody) args << QStringLiteral("--as-nobody");
        args << QStringLiteral("save") << target << Source("new");
        FaultProcess save(QStringLiteral("fault_save_text"), args);
        const int code = save.Wait();
        ::chmod(QFile::encodeName(Folder()).constData(), 0777);
        QCOMPARE(save.Errors(), QStringLiteral("Cannot create file ") + target);
        QCOMPARE(code, kFailedExit);
        if (targetExists) QCOMPARE(BytesOf(target), oldText);
        if (!targetExists && !folderMissing) QVERIFY(!QFile::exists(target));
        QCOMPARE(Strays(), targetExists ? QStringList() : QStringList());
    }

    // A save killed at a random moment, again and again: the file always holds one whole
    // text, and no temporary file is left beside it.
    void killedSave() {
        const QByteArray oldText = EditorText(50000, 5);
        const QByteArray textA = EditorText(300000, 6);
        const QByteArray textB = EditorText(120001, 7);
        WriteBytes(Source("a"), textA);
        WriteBytes(Source("b"), textB);
        WriteBytes(Target(), oldText);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        constexpr int kKills = 1000;
        int strays = 0;
        qsizetype lost = 0;
        QStringList firstStrays;
        for (int kill = 0; kill < kKills; ++kill) {
            FaultProcess saver(QStringLiteral("fault_save_text"),
                               {QStringLiteral("loop"), Target(), Source("a"), Source("b")});
            QVERIFY(saver.WaitReady());
            SleepMicroseconds(random.bounded(20000));
            saver.Kill();
            const QByteArray after = BytesOf(Target());
            if (after != oldText) lost += BytesLost(after, textA, textB);
            const QStringList left = Strays();
            if (!left.isEmpty()) {
                ++strays;
                if (firstStrays.isEmpty()) firstStrays = left;
                for (const QString& name : left) QFile::remove(Folder() + u'/' + name);
            }
        }
        qInfo("%d saves killed (seed %u): %lld bytes lost, %d left a file beside the target %s",
              kKills, seed, qlonglong(lost), strays, qPrintable(firstStrays.join(u' ')));
        QCOMPARE(lost, 0);
        if (!UnnamedFilesSupported(Folder())) {
            QWARN(
                "this filesystem makes no unnamed files: a killed save can leave its "
                "temporary file, and the count above is not held to zero");
            return;
        }
        QCOMPARE(strays, 0);
    }

    // The saves that only the in-place write can make keep the file's inode, owner and mode,
    // and leave nothing beside it or in the kept-copy folder; the others replace it.
    void savedWithoutRights_data() {
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("rootOwnsFile");
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("writable file in read-only folder, unprivileged")
            << true << 0555 << true << false << 10 << true;
        QTest::newRow("another user's file in a sticky folder, unprivileged")
            << true << 01777 << true << false << 10 << true;
        QTest::newRow("own file in a sticky folder, unprivileged")
            << true << 01777 << false << false << 10 << false;
        QTest::newRow("second hard link") << false << 0777 << true << true << 10 << true;
        QTest::newRow("second hard link, unprivileged")
            << true << 0777 << false << true << 10 << true;
        QTest::newRow("250-byte name") << false << 0777 << true << false << 250 << false;
        QTest::newRow("255-byte name, unprivileged")
            << true << 0777 << false << false << 255 << false;
    }
    void savedWithoutRights() {
        QFETCH(bool, asNobody);
        QFETCH(int, folderMode);
        QFETCH(bool, rootOwnsFile);
        QFETCH(bool, hardLink);
        QFETCH(int, nameLength);
        QFETCH(bool, inPlace);
        constexpr uid_t kNobody = 65534;
        const QString target = Folder() + u'/' + QString(nameLength - 4, u'n') + ".txt";
        const QByteArray oldText = EditorText(4000, 8);
        const QByteArray newText = EditorText(9000, 9);
        WriteBytes(Source("new"), newText);
        WriteBytes(target, oldText);
        const QByteArray native = QFile::encodeName(target);
        QVERIFY(::chmod(native.constData(), 0666) == 0);
        if (!rootOwnsFile) QVERIFY(::chown(native.constData(), kNobody, kNobody) == 0);
        if (hardLink) {
            QVERIFY(::link(native.constData(), QFile::encodeName(OtherLink()).constData()) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), folderMode) == 0);
        struct stat before {};
        QVERIFY(::stat(native.constData(), &before) == 0);
        QStringList args = CacheArgs();
        if (asNobody) args << QStringLiteral("--as-nobody");
        args << QStringLiteral("save") << target << Source("new");
        FaultProcess save(QStringLiteral("fault_save_text"), args);
        const int code = save.Wait();
        ::chmod(QFile::encodeName(Folder()).constData(), 0777);
        QCOMPARE(save.Errors(), QString());
        QCOMPARE(code, 0);
        QCOMPARE(BytesOf(target), newText);
        if (hardLink) QCOMPARE(BytesOf(OtherLink()), newText);
        struct stat after {};
        QVERIFY(::stat(native.constData(), &after) == 0);
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QStringList left = Strays();
        left.removeAll(QFileInfo(target).fileName());
        QCOMPARE(left, QStringList());
        QCOMPARE(KeptCopies(), QStringList());
    }

    // An in-place save killed at a random moment, again and again: the file holds one whole
    // text, or its kept copy holds the old one and the next start puts it back. Nothing is
    // left beside the file, and the other name always sees what the file holds.
    void killedInPlaceSave() {
        const QByteArray oldText = EditorText(50000, 5);
        const QByteArray textA = EditorText(300000, 6);
        const QByteArray textB = EditorText(120001, 7);
        WriteBytes(Source("a"), textA);
        WriteBytes(Source("b"), textB);
        WriteBytes(Target(), oldText);
        LinkAgain();
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        constexpr int kills = 1000;
        int restored = 0;
        qsizetype lost = 0;
        QStringList problems;
        for (int kill = 0; kill < kills; ++kill) {
            {
                FaultProcess saver(QStringLiteral("fault_save_text"),
                                   CacheArgs() + QStringList{QStringLiteral("loop"), Target(),
                                                             Source("a"), Source("b")});
                QVERIFY(saver.WaitReady());
                SleepMicroseconds(random.bounded(20000));
                saver.Kill();
            }
            const bool wasKept = !KeptCopies().isEmpty();
            FaultProcess start(QStringLiteral("fault_save_text"),
                               CacheArgs() + QStringList{QStringLiteral("restore")});
            QCOMPARE(start.Wait(), 0);
            if (wasKept) ++restored;
            const QByteArray after = BytesOf(Target());
            if (after != oldText) lost += BytesLost(after, textA, textB);
            if (BytesOf(OtherLink()) != after) problems << QStringLiteral("links differ");
            if (!Strays().isEmpty()) problems << Strays();
            if (!KeptCopies().isEmpty()) problems << KeptCopies();
        }
        qInfo(
            "%d in-place saves killed (seed %u): %lld bytes lost, %d kept copies put back at "
            "the next start, problems: %s",
            kills, seed, qlonglong(lost), restored, qPrintable(problems.join(u' ')));
        QCOMPARE(lost, 0);
        QCOMPARE(problems, QStringList());
    }
};

QTEST_GUILESS_MAIN(DocumentFaultsTest)
#include "test_document_faults.moc"
