// Faults injected for real into saves of the document writer, each in a process of its own
// (fault_save_text): a file-size limit at many offsets, rights that refuse the save, and
// SIGKILL at random moments. After each, the file on disk holds its complete old content or
// the complete new content, and nothing is left beside it.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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
    QString Source(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Every name in the target's folder but the target: what a save left behind.
    QStringList Strays() const {
        QStringList names = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("letter.txt"));
        return names;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The temporary folder itself must be passable for the unprivileged helper.
        QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    }
    void init() {
        QDir(Folder()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
        QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), 0777) == 0);
    }

    // The save fails at every offset below the new text's size, and the old file stays byte
    // for byte; at and above it the save succeeds.
    void fileSizeLimit_data() {
        QTest::addColumn<qsizetype>("oldSize");
        QTest::addColumn<qsizetype>("newSize");
        QTest::addColumn<QList<long>>("limits");
        QList<long> everyOffset;
        for (long limit = 0; limit <= 300; ++limit) everyOffset << limit;
        QTest::newRow("small text, every offset")
            << qsizetype(120) << qsizetype(300) << everyOffset;
        QList<long> spread;
        for (long limit = 0; limit < (1 << 20); limit += 21841) spread << limit;
        for (long edge :
             {4095L, 4096L, 4097L, 16383L, 16384L, 16385L, 65536L, (1L << 20) - 1, 1L << 20}) {
            spread << edge;
        }
        QTest::newRow("1 MB text, buffer edges") << qsizetype(5000) << qsizetype(1 << 20) << spread;
        QTest::newRow("shorter new text")
            << qsizetype(70000) << qsizetype(3000) << QList<long>{0, 1, 2999, 3000};
    }
    void fileSizeLimit() {
        QFETCH(qsizetype, oldSize);
        QFETCH(qsizetype, newSize);
        QFETCH(QList<long>, limits);
        const QByteArray oldText = EditorText(oldSize, 1);
        const QByteArray newText = EditorText(newSize, 2);
        WriteBytes(Source("new"), newText);
        qsizetype lost = 0;
        for (long limit : limits) {
            WriteBytes(Target(), oldText);
            FaultProcess save(QStringLiteral("fault_save_text"),
                              {QStringLiteral("--fsize"), QString::number(limit),
                               QStringLiteral("save"), Target(), Source("new")});
            const int code = save.Wait();
            const QByteArray after = BytesOf(Target());
            lost += BytesLost(after, oldText, newText);
            if (limit < newSize) {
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
        QTest::newRow("writable file in read-only folder, unprivileged")
            << true << true << 0666 << 0555 << false;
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
};

QTEST_GUILESS_MAIN(DocumentFaultsTest)
#include "test_document_faults.moc"
