// Two copies of the editor saving their settings at once, each 100 times: the hive always
// parses, and in the end it holds one whole save, the last of one of them.
#include <QDir>
#include <QProcess>
#include <QTest>

#include "tests/support/FreshConfig.h"
#include "tests/support/TestMain.h"

namespace {

constexpr int kSaves = 100;

int Dword(const TRegValue& v) {
    quint32 n = 0;
    for (qsizetype i = 0; i < v.Data.size(); ++i) {
        n |= quint32(static_cast<unsigned char>(v.Data[i])) << (8 * i);
    }
    return static_cast<int>(n);
}

}  // namespace

class TestSettingsConcurrency : public QObject {
    Q_OBJECT

  private slots:
    void twoCopiesSavingAtOnce() {
        FreshConfig config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_qs, config.Home());
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        QProcess first;
        QProcess second;
        for (auto [p, id] : {std::pair{&first, 1}, std::pair{&second, 2}}) {
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(QUILLET_SETTINGS_SAVER),
                     {QString::number(id), QString::number(kSaves)});
        }
        QVERIFY(first.waitForStarted());
        QVERIFY(second.waitForStarted());

        // Read the hive all the time the two are saving: it must parse every time.
        int reads = 0;
        while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
            if (config.HiveExists()) {
                const QByteArray bytes = config.HiveBytes();
                int bad = 0;
                QVERIFY2(TRegHive::Parse(bytes, &bad),
                         qPrintable(QStringLiteral("torn at line %1:\n").arg(bad) + bytes));
                ++reads;
            }
            first.waitForFinished(1);
            second.waitForFinished(1);
        }
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(reads > 0);

        const auto hive = config.Hive();
        QVERIFY(hive);
        const TRegKey* key = config.SettingsKey(*hive);
        QVERIFY(key);
        QCOMPARE(key->Values.size(), size_t{14});
        // One whole save: every tagged value carries the same tag, the last save of a copy.
        const int tag = Dword(*key->Find(u"Window_Top"_qs));
        QVERIFY2(tag == 1000 + kSaves - 1 || tag == 2000 + kSaves - 1,
                 qPrintable(QString::number(tag)));
        for (const char* name : {"Window_Left", "Window_Width", "Window_Height", "BackColor",
                                 "FontSize", "FontColor"}) {
            QCOMPARE(Dword(*key->Find(QLatin1String(name))), tag);
        }
        QCOMPARE(key->Find(u"Font"_qs)->Data,
                 QStringLiteral("Saver %1").arg(tag).toLatin1() + '\0');
        QCOMPARE(QDir(config.HiveFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"user.reg"_qs});
    }
};

QUILLET_TEST_MAIN(TestSettingsConcurrency)
#include "test_settings_concurrency.moc"
