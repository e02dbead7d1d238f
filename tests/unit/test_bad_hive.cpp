// Hive files the editor did not write: a damaged one (a line cut short, invalid hex, no
// header) is kept aside with its exact bytes and reported in the editor's words, and the
// editor goes on over an empty hive; an odd but well-formed one (types it does not know, huge
// values) is kept byte for byte through the editor's own writes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Exception.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"
#include "tests/support/TestMain.h"

namespace {

const QByteArray kHeader = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quillet]\r\n";

// The marker text keeps a file that cannot be opened apart from an empty one in a failed
// comparison.
QByteArray BytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
}

// Joins copies of an item with commas and none at the end: 3 of "41" gives 41,41,41. An item may
// itself hold several bytes and a line wrap, and then the count is of items, not bytes.
QByteArray HexList(qsizetype bytes, const char* each) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes; ++i) {
        if (i) out += ',';
        out += each;
    }
    return out;
}

}  // namespace

class BadHiveTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> config_;
    QString Folder() const { return config_->filePath(QStringLiteral("quillet")); }
    // Must name the same file that TRegistry uses under XDG_CONFIG_HOME, since the tests both
    // plant the hive and read it back here.
    QString Hive() const { return Folder() + QStringLiteral("/user.reg"); }
    void WriteHive(const QByteArray& bytes) {
        QVERIFY(QDir().mkpath(Folder()));
        QFile f(Hive());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

  private slots:
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        // Set anew for each test, before it builds a TRegistry, so no hive or kept copy carries
        // over from the test before.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
    }
    void cleanup() { config_.reset(); }

    void damagedHiveIsKeptAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::newRow("name cut short") << kHeader + "\"Window_To" << 4;
        QTest::newRow("string cut short") << kHeader + "\"Font\"=\"MS San" << 4;
        QTest::newRow("line without data") << kHeader + "\"Font\"=" << 4;
        // The backslash promises another line that never comes; the line reported is the one where
        // the value began.
        QTest::newRow("hex list cut at its continuation") << kHeader + "\"B\"=hex:01,02,\\" << 4;
        QTest::newRow("header cut short") << QByteArray("REGED") << 1;
        QTest::newRow("section cut short") << QByteArray("REGEDIT4\n[HKEY_CURRENT_US") << 2;
        QTest::newRow("invalid hex digit") << kHeader + "\"B\"=hex:0g" << 4;
        QTest::newRow("three hex digits in a byte") << kHeader + "\"B\"=hex:123" << 4;
        // A dword has at most eight hex digits.
        QTest::newRow("dword of nine digits") << kHeader + "\"Window_Top\"=dword:123456789" << 4;
        QTest::newRow("dword not hex") << kHeader + "\"Window_Top\"=dword:xyz" << 4;
        QTest::newRow("type not hex") << kHeader + "\"T\"=hex(zz):00" << 4;
        QTest::newRow("unknown data form") << kHeader + "\"T\"=qword:00" << 4;
        // The length is given because the bytes start with a NUL: 3 + 8 = 11.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\x13REGEDIT4", 11) << 1;
        QTest::newRow("huge invalid hex")
            << kHeader + "\"Huge\"=hex:" + HexList(200000, "41") + ",4x\r\n"
            << 4;
    }
    void damagedHiveIsKeptAside() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        WriteHive(bytes);
        TRegistry reg;
        QString message;
        try {
            // The first key opened is where the damage shows, as an exception carrying the
            // message.
            reg.OpenKey(QStringLiteral("Software"), false);
        } catch (const ERegistryException& e) {
            message = e.Message();
        }
        // Found by pattern, because the end of the kept file's name is not fixed.
        const QStringList aside = QDir(Folder()).entryList({QStringLiteral("user.reg.corrupt-*")});
        // Has to hold before aside[0] is used below.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(message, QStringLiteral("The registry file %1 could not be read (line %2). It has "
                                         "been kept as %3, and an empty registry is used in its "
                                         "place.")
                              .arg(Hive())
                              .arg(line)
                              .arg(Folder() + u'/' + aside[0]));
        QCOMPARE(BytesOf(Folder() + u'/' + aside[0]), bytes);
        // On as on a first run: the editor's key is made, and the hive it writes parses.
        QVERIFY(reg.OpenKey(QStringLiteral("Software"), false));
        // Software exists even in the empty hive, but the editor's key does not, and false means
        // it is not created on the way.
        QVERIFY(!reg.OpenKey(QStringLiteral("Quillet"), false));
        reg.CreateKey(QStringLiteral("Quillet"));
        QVERIFY(reg.OpenKey(QStringLiteral("Quillet"), false));
        reg.WriteInteger(QStringLiteral("Window_Top"), 131);
        reg.CloseKey();
        // Parsed straight from the file, so the check covers what was written to disk and not what
        // the registry object holds.
        const auto hive = TRegHive::Parse(BytesOf(Hive()));
        QVERIFY(hive);
        QVERIFY(hive->Find(QStringLiteral("Software\\Quillet")));
        QCOMPARE(BytesOf(Folder() + u'/' + aside[0]), bytes);  // never written over
    }

    // Values the editor does not know survive its writes byte for byte, whatever their size.
    void oddValuesAreKept_data() {
        // The value's text as it stands in the file after the equals sign; the other two columns
        // are what it must parse to.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("multi-string")
            << QByteArray("hex(7):61,00,62,00,00") << 7u << QByteArray("a\0b\0\0", 5);
        QTest::newRow("type beyond the known")
            << QByteArray("hex(ffff0000):01,02") << 0xffff0000u << QByteArray("\x01\x02");
        QTest::newRow("type 0, no data") << QByteArray("hex(0):") << 0u << QByteArray();
        // Written as hex(1) because the data has a NUL in the middle, and it must not be cut
        // there.
        QTest::newRow("string with a NUL inside")
            << QByteArray("hex(1):61,00,62,00") << 1u << QByteArray("a\0b\0", 4);
        QTest::newRow("dword of two bytes")
            << QByteArray("hex(4):07,00") << 4u << QByteArray("\x07\x00", 2);
        // Plain hex: without a number is type 3, binary.
        QTest::newRow("huge binary")
            << "hex:" + HexList(300000, "ab") << 3u << QByteArray(300000, '\xab');
        // Each item is two bytes, 00 and cd, with a line wrap between them, so 1000 items make
        // 2000 bytes. The expected data is built by turning each pair of NULs into 00 cd.
        QTest::newRow("huge binary, wrapped")
            << "hex:" + HexList(1000, "00,\\\r\n  cd") << 3u
            << QByteArray(2000, '\0').replace(QByteArray(2, '\0'), QByteArray("\0\xcd", 2));
        // A quoted string is stored with a closing NUL, which makes 500,001 bytes.
        QTest::newRow("huge string")
            << '"' + QByteArray(500000, 's') + '"' << 1u << QByteArray(500000, 's') + '\0';
    }
    void oddValuesAreKept() {
        QFETCH(QByteArray, line);
        QFETCH(unsigned, type);
        QFETCH(QByteArray, data);
        // The known value follows the odd one, so reading it proves that the parser got past the
        // odd one. Hex 83 is 131.
        WriteHive(kHeader + "\"Odd\"=" + line + "\r\n\"Window_Top\"=dword:00000083\r\n");
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Quillet"), false));
            QCOMPARE(reg.ReadInteger(QStringLiteral("Window_Top")), 131);
            // A different number, so the hive has to be written out again with the odd value in
            // it.
            reg.WriteInteger(QStringLiteral("Window_Top"), 200);
            reg.CloseKey();
        }
        // Only the hive may remain: no copy set aside as damaged and no leftover file, hidden ones
        // included.
        QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("user.reg")});
        const auto hive = TRegHive::Parse(BytesOf(Hive()));
        QVERIFY(hive);
        const TRegKey* key = hive->Find(QStringLiteral("Software\\Quillet"));
        QVERIFY(key);
        const TRegValue* odd = key->Find(QStringLiteral("Odd"));
        QVERIFY(odd);
        QCOMPARE(odd->Type, type);
        // Sizes first, then a plain comparison, so a failure does not print hundreds of thousands
        // of bytes.
        QCOMPARE(odd->Data.size(), data.size());
        QVERIFY(odd->Data == data);
        const TRegValue* top = key->Find(QStringLiteral("Window_Top"));
        QVERIFY(top);
        // 200 is hex c8, stored as four bytes with the lowest first.
        QCOMPARE(top->Data, QByteArray("\xc8\x00\x00\x00", 4));
    }
};

QUILLET_TEST_MAIN(BadHiveTest)
#include "test_bad_hive.moc"
