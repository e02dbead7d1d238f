// Faults injected for real into the hive at the close query: the editor (fault_close_query)
// killed at random moments while it stores its settings, and two copies closing at the same
// moment. The hive always parses and holds one set of values whole, and nothing is left
// beside it.
#include <time.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "platform/registry/RegistryHive.h"
#include "tests/faults/FaultProcess.h"
#include "tests/support/TestFiles.h"

class HiveFaultsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir config_;
    QByteArray hiveA_;
    QByteArray hiveB_;

    QString Folder() const { return config_.filePath(QStringLiteral("quillet")); }
    QString Hive() const { return Folder() + QStringLiteral("/user.reg"); }
    QStringList Strays() const {
        QStringList names = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("user.reg"));
        return names;
    }
    // Runs one copy of the editor that takes the set and closes.
    QByteArray CloseWith(const char* set) {
        FaultProcess copy(QStringLiteral("fault_close_query"),
                          {QStringLiteral("once"), QString::fromLatin1(set)});
        if (!copy.WaitReady()) return {};
        copy.Send("go");
        if (copy.Wait() != 0) qWarning("%s", qPrintable(copy.Errors()));
        return BytesOf(Hive());
    }
    // Which whole set the hive holds: "A", "B", or what is wrong with it.
    QString Holds(const QByteArray& bytes) const {
        if (bytes == hiveA_) return QStringLiteral("A");
        if (bytes == hiveB_) return QStringLiteral("B");
        int badLine = 0;
        if (!TRegHive::Parse(bytes, &badLine)) {
            return QStringLiteral("a hive that does not parse (line %1)").arg(badLine);
        }
        return QStringLiteral("a mixture of values");
    }

  private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        // The two sets as the editor stores them, each whole.
        hiveA_ = CloseWith("A");
        hiveB_ = CloseWith("B");
        QVERIFY(TRegHive::Parse(hiveA_));
        QVERIFY(TRegHive::Parse(hiveB_));
        QVERIFY(hiveA_ != hiveB_);
        QCOMPARE(CloseWith("A"), hiveA_);
        QCOMPARE(Strays(), QStringList());
    }

    // The editor killed at a random moment while its close queries store A and B in turn.
    void killedCloseQuery() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        constexpr int kKills = 1000;
        int torn = 0;
        int strays = 0;
        QString firstFault;
        for (int kill = 0; kill < kKills; ++kill) {
            FaultProcess editor(QStringLiteral("fault_close_query"), {QStringLiteral("loop")});
            QVERIFY(editor.WaitReady());
            SleepMicroseconds(random.bounded(30000));
            editor.Kill();
            const QString holds = Holds(BytesOf(Hive()));
            if (holds != u"A" && holds != u"B") {
                ++torn;
                if (firstFault.isEmpty()) firstFault = holds;
            }
            const QStringList left = Strays();
            if (!left.isEmpty()) {
                ++strays;
                if (firstFault.isEmpty()) firstFault = left.join(u' ');
                for (const QString& name : left) QFile::remove(Folder() + u'/' + name);
            }
            if (holds != u"A" && holds != u"B") {
                QFile f(Hive());
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(hiveA_);
            }
        }
        qInfo(
            "%d close queries killed (seed %u): %d left a torn or mixed hive, %d left a file "
            "beside it %s",
            kKills, seed, torn, strays, qPrintable(firstFault));
        QCOMPARE(torn, 0);
        if (!UnnamedFilesSupported(Folder())) {
            QWARN(
                "this filesystem makes no unnamed files: a killed save can leave its "
                "temporary file, and the count above is not held to zero");
            return;
        }
        QCOMPARE(strays, 0);
    }

    // Two copies closing at the same moment: the hive holds one copy's values whole.
    void twoCopiesClosing() {
        constexpr int kRounds = 200;
        int wrong = 0;
        int wonA = 0;
        QString firstFault;
        for (int round = 0; round < kRounds; ++round) {
            FaultProcess a(QStringLiteral("fault_close_query"),
                           {QStringLiteral("once"), QStringLiteral("A")});
            FaultProcess b(QStringLiteral("fault_close_query"),
                           {QStringLiteral("once"), QStringLiteral("B")});
            QVERIFY(a.WaitReady());
            QVERIFY(b.WaitReady());
            a.Send("go");
            b.Send("go");
            const int codeA = a.Wait();
            const int codeB = b.Wait();
            QVERIFY2(codeA == 0, qPrintable(a.Errors()));
            QVERIFY2(codeB == 0, qPrintable(b.Errors()));
            const QString holds = Holds(BytesOf(Hive()));
            if (holds == u"A") ++wonA;
            if ((holds != u"A" && holds != u"B") || !Strays().isEmpty()) {
                ++wrong;
                if (firstFault.isEmpty()) firstFault = holds + u' ' + Strays().join(u' ');
            }
        }
        qInfo("%d rounds of two copies closing at once: %d left a wrong hive %s; A won %d, B %d",
              kRounds, wrong, qPrintable(firstFault), wonA, kRounds - wonA - wrong);
        QCOMPARE(wrong, 0);
    }
};

QTEST_GUILESS_MAIN(HiveFaultsTest)
#include "test_hive_faults.moc"
