// The registry stand-in: the hive file's text form, the accessor's rules, atomic writes and
// the handling of a file that does not parse.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>

#include "platform/registry/Registry.h"
#include "tests/support/FreshConfig.h"
#include "tests/support/OtherProcessLock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

namespace {

// Takes ints so that values such as 0xF8 can stand in the braces; a list of char would refuse them
// as narrowing where char is signed. The cast keeps the low eight bits, so 0xF8 becomes the byte
// f8.
QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

// Returns the message of the registry exception f throws, or an empty string when it returns
// normally, so callers read an empty result as success. An exception of another type is not caught
// here and leaves through the test.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return QString();
}

// Files are limited to a few bytes while it lives, so every write fails as on a full disk.
class FileSizeLimit {
  public:
    // The signal is ignored first, because by default SIGXFSZ ends the process at the first write
    // past the limit. Once it is ignored, such a write fails with an error code that the tested
    // code can handle.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Starting from the saved limits keeps the hard limit as it was. Lowering the soft one
        // alone lets the destructor raise it again without special rights.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit holds for the whole process, so the object should live just as long as the write
    // under test.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. Tests that touch a hive file declare FreshConfig before the accessor, so the
// accessor is destroyed first, while its settings folder is still set up.
class TestRegistry : public QObject {
    Q_OBJECT

  private slots:
    void valuesKeepTypeAndBytes_data() {
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("line");  // how the file writes it
        // The explicit length counts the closing NUL: 13 letters and one zero byte make 14.
        // Without a length QByteArray would stop before the NUL, and the row would test an
        // unterminated string instead.
        QTest::newRow("string") << unsigned{REG_SZ} << QByteArray("MS Sans Serif\0", 14)
                                << QByteArray("\"V\"=\"MS Sans Serif\"");
        // Quote and backslash gain a backslash in the file, while e9 and 81 are written as the
        // single bytes they are.
        QTest::newRow("string with quote, backslash, high bytes")
            << unsigned{REG_SZ} << QByteArray("a\"b\\c\xe9\x81\0", 8)
            << QByteArray("\"V\"=\"a\\\"b\\\\c\xe9\x81\"");
        // The quoted form implies one closing NUL, so data lacking it must go out as hex(1), or
        // reading it back would add a byte.
        QTest::newRow("string without its NUL")
            << unsigned{REG_SZ} << QByteArray("ab") << QByteArray("\"V\"=hex(1):61,62");
        QTest::newRow("string with a NUL inside") << unsigned{REG_SZ} << QByteArray("a\0b\0", 4)
                                                  << QByteArray("\"V\"=hex(1):61,00,62,00");
        // A value in quotes has to fit on one line, so text holding CR LF falls back to hex as
        // well.
        QTest::newRow("string with a line break") << unsigned{REG_SZ} << QByteArray("a\r\nb\0", 5)
                                                  << QByteArray("\"V\"=hex(1):61,0d,0a,62,00");
        QTest::newRow("empty string")
            << unsigned{REG_SZ} << QByteArray("\0", 1) << QByteArray("\"V\"=\"\"");
        QTest::newRow("expandable string") << unsigned{REG_EXPAND_SZ} << QByteArray("%HOME%\0", 7)
                                           << QByteArray("\"V\"=hex(2):25,48,4f,4d,45,25,00");
        // The data is little-endian and the file shows the number: bytes 83 00 00 00 become
        // 00000083.
        QTest::newRow("dword") << unsigned{REG_DWORD} << Bytes({0x83, 0, 0, 0})
                               << QByteArray("\"V\"=dword:00000083");
        QTest::newRow("negative dword") << unsigned{REG_DWORD} << Bytes({0xF8, 0xFF, 0xFF, 0xFF})
                                        << QByteArray("\"V\"=dword:fffffff8");
        // The dword form stands for exactly four bytes. Other lengths are written as hex(4), which
        // keeps both the type and the odd length.
        QTest::newRow("dword of 5 bytes") << unsigned{REG_DWORD} << Bytes({1, 2, 3, 4, 5})
                                          << QByteArray("\"V\"=hex(4):01,02,03,04,05");
        QTest::newRow("dword of 1 byte")
            << unsigned{REG_DWORD} << Bytes({0x2a}) << QByteArray("\"V\"=hex(4):2a");
        QTest::newRow("binary") << unsigned{REG_BINARY} << Bytes({0, 0xff, 0x10})
                                << QByteArray("\"V\"=hex:00,ff,10");
        QTest::newRow("empty binary")
            << unsigned{REG_BINARY} << QByteArray() << QByteArray("\"V\"=hex:");
        QTest::newRow("multi string") << unsigned{REG_MULTI_SZ} << QByteArray("a\0b\0\0", 5)
                                      << QByteArray("\"V\"=hex(7):61,00,62,00,00");
        // The type number in the parentheses is hexadecimal too, so type 43 is written as 2b.
        QTest::newRow("other type") << 0x2Bu << Bytes({7}) << QByteArray("\"V\"=hex(2b):07");
        // Type 0 is spelled out as hex(0), since a bare hex: already means binary.
        QTest::newRow("none") << unsigned{REG_NONE} << QByteArray() << QByteArray("\"V\"=hex(0):");
    }
    void valuesKeepTypeAndBytes() {
        QFETCH(unsigned, type);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, line);
        TRegHive hive;
        hive.Ensure(QStringLiteral("Software\\Test")).Put({QStringLiteral("V"), type, data});
        const QByteArray text = hive.Serialize();
        // The line breaks on both sides make this match a whole line; hex:00,ff,10 followed by
        // more bytes would not pass.
        QVERIFY2(text.contains("\n" + line + "\n"), text.constData());
        const auto back = TRegHive::Parse(text);
        QVERIFY(back);
        // The pointer leads into the parsed hive, so back has to outlive v.
        const TRegValue* v = back->Find(QStringLiteral("Software\\Test"))->Find(u"V"_qs);
        QVERIFY(v);
        QCOMPARE(v->Type, type);
        QCOMPARE(v->Data, data);
        // Writing the parsed hive again must give the same bytes, so a load and save without
        // changes does not alter the text.
        QCOMPARE(back->Serialize(), text);
    }

    // Pins the exact bytes of the file. Ensure also creates the parent Software, which gets a
    // section of its own before its child, and a blank line precedes each section. The values stay
    // in the order they were put: 131 appears as 00000083, and the value with the empty name is
    // written as @ after it.
    void fileFormAsExported() {
        TRegHive hive;
        TRegKey& key = hive.Ensure(QStringLiteral("Software\\Quillet"));
        key.Put({QStringLiteral("Window_Top"), REG_DWORD, Bytes({131, 0, 0, 0})});
        key.Put({QString(), REG_SZ, QByteArray("d\0", 2)});
        QCOMPARE(hive.Serialize(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
                                              "[HKEY_CURRENT_USER\\Software\\Quillet]\n"
                                              "\"Window_Top\"=dword:00000083\n@=\"d\"\n"));
    }

    void parsesExportsOfTheSystem() {
        // CR LF lines, comments, wrapped hex lists, names in another case, a key named twice.
        const QByteArray text =
            "REGEDIT4\r\n\r\n; a comment\r\n[HKEY_CURRENT_USER\\Software\\A\\B]\r\n"
            "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n\"S\"=\"x\"\r\n"
            "[hkey_current_user\\software\\a\\b]\r\n\"s\"=\"y\"\r\n";
        const auto hive = TRegHive::Parse(text);
        QVERIFY(hive);
        const TRegKey* key = hive->Find(QStringLiteral("SOFTWARE\\a\\b"));
        QVERIFY(key);
        QVERIFY(hive->Find(QStringLiteral("Software\\A")));  // parents exist
        QCOMPARE(key->Find(u"bin"_qs)->Data, Bytes({1, 2, 3, 4}));
        // The second section is merged into the first, and "s" replaces "S" because value names
        // ignore case too. That leaves Bin and S, not three values, with the later text "y"
        // winning.
        QCOMPARE(key->Values.size(), size_t{2});
        QCOMPARE(key->Find(u"S"_qs)->Data, QByteArray("y\0", 2));
    }

    // The line column is the number, counted from 1, of the line where parsing must stop.
    void rejectsWhatDoesNotParse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        const QByteArray head = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Q]\n";
        QTest::newRow("empty file") << QByteArray() << 1;
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\Software]\n") << 1;
        QTest::newRow("other format") << QByteArray("Windows Registry Editor Version 5.00\n") << 1;
        QTest::newRow("value before any key") << QByteArray("REGEDIT4\n\"A\"=dword:1\n") << 2;
        QTest::newRow("another root") << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n") << 2;
        QTest::newRow("empty key name")
            << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\\\Q]\n") << 2;
        QTest::newRow("unclosed section") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\n") << 2;
        QTest::newRow("bad dword") << head + "\"A\"=dword:xyz\n" << 3;
        // Nine digits would not fit in 32 bits, as eight hex digits are the most a dword can hold.
        QTest::newRow("dword too long") << head + "\"A\"=dword:123456789\n" << 3;
        QTest::newRow("unterminated string") << head + "\"A\"=\"abc\n" << 3;
        QTest::newRow("unknown escape") << head + "\"A\"=\"a\\nb\"\n" << 3;
        QTest::newRow("text after a string") << head + "\"A\"=\"a\" x\n" << 3;
        QTest::newRow("bad hex byte") << head + "\"A\"=hex:01,zz\n" << 3;
        QTest::newRow("hex byte too long") << head + "\"A\"=hex:123\n" << 3;
        QTest::newRow("bad type") << head + "\"A\"=hex(q):01\n" << 3;
        QTest::newRow("no equals sign") << head + "\"A\" dword:1\n" << 3;
        QTest::newRow("unquoted name") << head + "A=dword:1\n" << 3;
        QTest::newRow("deletion, an import form") << head + "\"A\"=-\n" << 3;
        // The last line has no line break, as when a write was cut short; it must still be judged
        // and not dropped silently.
        QTest::newRow("torn in the middle") << head + "\"A\"=dwo" << 3;
    }
    void rejectsWhatDoesNotParse() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        int bad = 0;
        QVERIFY(!TRegHive::Parse(text, &bad));
        QCOMPARE(bad, line);
    }

    // The asInteger column picks ReadInteger or ReadString. Integer results are given as decimal
    // text so that one result column serves both, and an empty error means the read must succeed.
    void readRules_data() {
        QTest::addColumn<QByteArray>("valueLine");
        QTest::addColumn<bool>("asInteger");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::newRow("dword") << QByteArray("\"V\"=dword:00000083") << true << "131"
                               << "";
        QTest::newRow("dword is signed") << QByteArray("\"V\"=dword:ffffffff") << true << "-1"
                                         << "";
        // Data shorter than four bytes is accepted for an integer and filled up with zeros: the
        // single byte 2a reads as 42.
        QTest::newRow("short dword") << QByteArray("\"V\"=hex(4):2a") << true << "42"
                                     << "";
        // "100" with its NUL is four bytes and fits an integer, so the read gets as far as the
        // type and fails there.
        QTest::newRow("string of 4 bytes as integer") << QByteArray("\"V\"=\"100\"") << true << ""
                                                      << "Invalid data type for 'V'";
        // "1000" with its NUL is five bytes, more than an integer holds. The size error comes
        // before the type is looked at, hence a different message from the row above.
        QTest::newRow("string of 5 bytes as integer") << QByteArray("\"V\"=\"1000\"") << true << ""
                                                      << "Failed to get data for 'V'";
        QTest::newRow("dword of 5 bytes") << QByteArray("\"V\"=hex(4):01,02,03,04,05") << true << ""
                                          << "Failed to get data for 'V'";
        QTest::newRow("binary as integer") << QByteArray("\"V\"=hex:01") << true << ""
                                           << "Invalid data type for 'V'";
        QTest::newRow("absent integer") << QByteArray("\"W\"=dword:1") << true << ""
                                        << "Failed to get data for 'V'";
        QTest::newRow("string") << QByteArray("\"V\"=\"Courier New\"") << false << "Courier New"
                                << "";
        QTest::newRow("expandable string taken literally")
            << QByteArray("\"V\"=hex(2):25,48,4f,4d,45,25,00") << false << "%HOME%"
            << "";
        QTest::newRow("string up to its first NUL")
            << QByteArray("\"V\"=hex(1):61,62,00,63,00") << false << "ab"
            << "";
        // One byte stands for one character: 80 reads as the euro sign and e9 as é, as in
        // Windows-1252.
        QTest::newRow("code page text")
            << QByteArray("\"V\"=\"\x80\xe9\"") << false << QString::fromUtf8("€é") << "";
        // A missing string reads as empty without an error, whereas a missing integer raises one.
        QTest::newRow("absent string") << QByteArray("\"W\"=\"x\"") << false << ""
                                       << "";
        QTest::newRow("string without data") << QByteArray("\"V\"=hex(1):") << false << ""
                                             << "";
        // With no data the string read returns empty before it checks the type, so even a binary
        // value raises nothing here.
        QTest::newRow("no data of another type") << QByteArray("\"V\"=hex:") << false << ""
                                                 << "";
        QTest::newRow("dword as string") << QByteArray("\"V\"=dword:00000001") << false << ""
                                         << "Invalid data type for 'V'";
        QTest::newRow("multi string as string")
            << QByteArray("\"V\"=hex(7):61,00,00") << false << ""
            << "Invalid data type for 'V'";
    }
    void readRules() {
        QFETCH(QByteArray, valueLine);
        QFETCH(bool, asInteger);
        QFETCH(QString, result);
        QFETCH(QString, error);
        FreshConfig config;
        config.WriteHive(HiveWithKey(valueLine + "\n"));
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Quillet"), false));
        QString got;
        const QString raised = ErrorOf([&] {
            got = asInteger ? QString::number(reg.ReadInteger(u"V"_qs)) : reg.ReadString(u"V"_qs);
        });
        QCOMPARE(raised, error);
        // When the read throws, got is never assigned, so it is compared just for the rows that
        // expect success.
        if (error.isEmpty()) QCOMPARE(got, result);
    }

    void readBoolIsAnyNonZero() {
        FreshConfig config;
        config.WriteHive(HiveWithKey("\"A\"=dword:00000007\n\"B\"=dword:00000000\n"));
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\Quillet"), false));
        QVERIFY(reg.ReadBool(u"A"_qs));
        QVERIFY(!reg.ReadBool(u"B"_qs));
        // A true value is written as 1 whatever stood there before, so the 7 does not survive.
        reg.WriteBool(u"A"_qs, true);
        // The write reaches the file when the key is closed, so this has to come before the bytes
        // are examined.
        reg.CloseKey();
        QVERIFY(config.HiveBytes().contains("\"A\"=dword:00000001\n"));
    }

    void openKeyRelativeAndAbsolute() {
        FreshConfig config;
        config.WriteHive(HiveWithKey("\"V\"=dword:1\n"));
        TRegistry reg;
        QCOMPARE(reg.RootKey(), HKEY_CURRENT_USER);
        QVERIFY(!reg.HasCurrentKey());
        QVERIFY(reg.OpenKey(u"Software"_qs, false));
        QVERIFY(!reg.OpenKey(u"Missing"_qs, false));
        QCOMPARE(reg.CurrentPath(), u"Software"_qs);  // a failed open keeps the open key
        QVERIFY(reg.OpenKey(u"quillet"_qs, false));   // relative, in any case
        // The path shows the spelling stored in the hive, not the lower-case name passed to
        // OpenKey.
        QCOMPARE(reg.CurrentPath(), u"Software\\Quillet"_qs);
        QVERIFY(!reg.OpenKey(u"Software"_qs, false));  // relative to Software\Quillet
        QVERIFY(reg.OpenKey(u"\\Software"_qs, false));
        QCOMPARE(reg.CurrentPath(), u"Software"_qs);
        // Makes sure the comparison below is not between two empty reads.
        QVERIFY(!config.HiveBytes().isEmpty());
        const QByteArray before = config.HiveBytes();
        QVERIFY(!reg.OpenKey(u"New"_qs, false));
        QCOMPARE(config.HiveBytes(), before);  // nothing created without CanCreate
    }

    void createKeyKeepsTheOpenKey() {
        FreshConfig config;
        TRegistry reg;
        QVERIFY(reg.OpenKey(u"Software"_qs, false));  // no file: Software exists all the same
        QVERIFY(!config.HiveExists());
        QVERIFY(reg.CreateKey(u"Quillet"_qs));
        QCOMPARE(reg.CurrentPath(), u"Software"_qs);
        QVERIFY(reg.OpenKey(u"Quillet"_qs, false));
        // Stored as a 32-bit two's complement number: -5 becomes fffffffb in the file.
        reg.WriteInteger(u"N"_qs, -5);
        reg.WriteString(u"S"_qs, QString::fromUtf8("é€"));
        reg.CloseKey();
        QCOMPARE(config.HiveBytes(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
                                                "[HKEY_CURRENT_USER\\Software\\Quillet]\n"
                                                "\"N\"=dword:fffffffb\n\"S\"=\"\xe9\x80\"\n"));
        // Only the hive is left in its folder: no temporary files, no lock file.
        QCOMPARE(QDir(config.HiveFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"user.reg"_qs});
    }

    // The operation number selects the branch in the test below. The expected text of the second
    // row holds two backslashes, since the message repeats the key name as it was passed.
    void refusedOperations_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("error");
        QTest::newRow("write with no key open") << 0 << "Failed to set data for 'V'";
        QTest::newRow("key with an empty part") << 1 << "Failed to create key A\\\\B";
        QTest::newRow("write with read access only") << 2 << "Failed to set data for 'V'";
    }
    void refusedOperations() {
        QFETCH(int, operation);
        QFETCH(QString, error);
        FreshConfig config;
        TRegistry full;
        TRegistry readOnly(KEY_READ);
        const QString raised = ErrorOf([&] {
            if (operation == 0) full.WriteInteger(u"V"_qs, 1);
            if (operation == 1) full.CreateKey(u"A\\\\B"_qs);
            if (operation == 2) {
                readOnly.OpenKey(u"Software"_qs, false);
                readOnly.WriteInteger(u"V"_qs, 1);
            }
        });
        QCOMPARE(raised, error);
        // A refused operation must not leave a hive file behind either.
        QVERIFY(!config.HiveExists());
    }

    void corruptHiveIsKeptAside() {
        FreshConfig config;
        const QByteArray broken = HiveWithKey("\"Window_Top\"=dwo");  // torn mid-write
        const QByteArray broken2 = "not a hive at all";
        config.WriteHive(broken);
        QString notice;
        {
            TRegistry reg;
            // The first open reports the problem by throwing, and the message has to name both the
            // hive and the file it was moved to. Later calls on the same accessor work normally.
            notice = ErrorOf([&] { reg.OpenKey(u"Software"_qs, false); });
            QVERIFY(notice.contains(config.HivePath()));
            // The accessor goes on over an empty hive, as on a first run.
            QVERIFY(!reg.OpenKey(u"Quillet"_qs, false));
            QVERIFY(reg.OpenKey(u"Software"_qs, false));
        }
        QStringList aside = QDir(config.HiveFolder()).entryList({u"user.reg.corrupt-*"_qs});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(notice.contains(aside[0]), qPrintable(notice));
        QFile kept(config.HiveFolder() + u'/' + aside[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        // The bad file is moved, not copied, so its old name is free for a new hive.
        QVERIFY(!config.HiveExists());

        // A second bad file gets a name of its own; the first one stays.
        config.WriteHive(broken2);
        {
            TRegistry reg;
            QVERIFY(!ErrorOf([&] { reg.OpenKey(u"Software"_qs, false); }).isEmpty());
            // An absolute path does not depend on which key the failed open left current.
            QVERIFY(reg.CreateKey(u"\\Software\\Quillet"_qs));
        }
        aside = QDir(config.HiveFolder()).entryList({u"user.reg.corrupt-*"_qs});
        QCOMPARE(aside.size(), 2);
        QVERIFY(config.Hive());  // the new hive is whole
        QVERIFY(config.SettingsKey(*config.Hive()));
    }

    void unreadableHiveIsNeverWrittenOver() {
        FreshConfig config;
        // A folder where the file should be: it can be neither read nor replaced.
        QVERIFY(QDir().mkpath(config.HivePath() + u"/inside"_qs));
        TRegistry reg;
        // Unlike a corrupt hive, one that cannot be read raises nothing on opening: the accessor
        // shows an empty hive, and the trouble surfaces at the first attempt to create something.
        QVERIFY(reg.OpenKey(u"Software"_qs, false));
        QVERIFY(!reg.OpenKey(u"Quillet"_qs, false));
        QCOMPARE(ErrorOf([&] { reg.CreateKey(u"Quillet"_qs); }),
                 u"Failed to create key Quillet"_qs);
        QVERIFY(QFileInfo(config.HivePath() + u"/inside"_qs).isDir());
    }

    void failedWriteLeavesTheFileAsItWas() {
        FreshConfig config;
        const QByteArray before = HiveWithKey("\"V\"=dword:00000001\n");
        config.WriteHive(before);
        TRegistry reg;
        QVERIFY(reg.OpenKey(u"Software\\Quillet"_qs, false));
        {
            // Sixteen bytes is less than the header and one section line need, so the new hive
            // cannot be written in full.
            FileSizeLimit full(16);
            QCOMPARE(ErrorOf([&] { reg.WriteInteger(u"V"_qs, 2); }),
                     u"Failed to set data for 'V'"_qs);
        }
        // The failed write must also be taken back in memory. The limit is lifted by now, so a 2
        // still held by the accessor could reach the file in CloseKey below.
        QCOMPARE(reg.ReadInteger(u"V"_qs), 1);
        reg.CloseKey();
        QCOMPARE(config.HiveBytes(), before);
        QCOMPARE(QDir(config.HiveFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"user.reg"_qs});
    }

    // The writes of an accessor reach the file once, together, when the key is closed.
    void writesReplaceTheHiveOnceAtClose() {
        FreshConfig config;
        const QByteArray before = HiveWithKey("\"V\"=dword:00000001\n");
        config.WriteHive(before);
        struct stat was {};
        QVERIFY(::stat(QFile::encodeName(config.HivePath()).constData(), &was) == 0);
        TRegistry reg;
        QVERIFY(reg.OpenKey(u"Software\\Quillet"_qs, false));
        reg.WriteInteger(u"V"_qs, 2);
        reg.WriteString(u"S"_qs, u"text"_qs);
        reg.WriteBool(u"B"_qs, true);
        // Three writes have succeeded by now, yet the file must still hold its old bytes.
        QCOMPARE(config.HiveBytes(), before);
        reg.CloseKey();
        const auto hive = config.Hive();
        QVERIFY(hive);
        const TRegKey* key = config.SettingsKey(*hive);
        QVERIFY(key);
        QCOMPARE(key->Find(u"V"_qs)->Data, Bytes({2, 0, 0, 0}));
        // Length 5 takes in the literal's own NUL, which WriteString stores with the text.
        QCOMPARE(key->Find(u"S"_qs)->Data, QByteArray("text", 5));
        QCOMPARE(key->Find(u"B"_qs)->Data, Bytes({1, 0, 0, 0}));
        QCOMPARE(QDir(config.HiveFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"user.reg"_qs});
    }

    // A hive that is a symbolic link (a dotfiles repository) is written through the link.
    void hiveIsWrittenThroughItsLink() {
        FreshConfig config;
        const QString real = config.Home() + u"/dotfiles/user.reg"_qs;
        QVERIFY(QDir().mkpath(config.Home() + u"/dotfiles"_qs));
        WriteBytes(real, HiveWithKey("\"V\"=dword:00000001\n"));
        // The folder must exist before a link can be made in it.
        QVERIFY(QDir().mkpath(config.HiveFolder()));
        QVERIFY(QFile::link(real, config.HivePath()));
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(u"Software\\Quillet"_qs, false));
            reg.WriteInteger(u"V"_qs, 7);
            reg.CloseKey();
        }
        // Renaming a new file onto the link's own path would turn it into a plain file and leave
        // the real one stale. The link must survive, and the new value must be found at its
        // target.
        QVERIFY(QFileInfo(config.HivePath()).isSymLink());
        QFile file(real);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"V\"=dword:00000007"));
    }

    // A hive its owner made read-only is read but never written, by the superuser neither.
    void readOnlyHiveIsNotWritten() {
        FreshConfig config;
        const QByteArray before = HiveWithKey("\"V\"=dword:00000001\n");
        config.WriteHive(before);
        // The mode bits alone would not stop a write: the superuser passes them, and replacing a
        // file by rename depends on the rights of its folder. The accessor therefore has to heed
        // the mode itself.
        QVERIFY(QFile::setPermissions(config.HivePath(), QFileDevice::ReadOwner));
        TRegistry reg;
        QVERIFY(reg.OpenKey(u"Software\\Quillet"_qs, false));
        QCOMPARE(reg.ReadInteger(u"V"_qs), 1);
        QCOMPARE(ErrorOf([&] { reg.WriteInteger(u"V"_qs, 2); }), u"Failed to set data for 'V'"_qs);
        reg.CloseKey();
        QCOMPARE(config.HiveBytes(), before);
    }

    // A hive larger than any this editor writes is kept aside unread, as a corrupt one is.
    void oversizedHiveIsKeptAside() {
        FreshConfig config;
        QByteArray huge = HiveWithKey("\"V\"=dword:00000001\n");
        // The filler is a valid comment line, so the file would parse and its size is the sole
        // reason for refusal. The x's alone make 16 << 20 = 16777216 bytes, and the rest pushes
        // the file past 16 MiB.
        huge += "; " + QByteArray((qsizetype(16) << 20), 'x') + '\n';
        config.WriteHive(huge);
        TRegistry reg;
        const QString notice = ErrorOf([&] { reg.OpenKey(u"Software"_qs, false); });
        QVERIFY2(notice.contains(u"larger than 16 MiB"_qs), qPrintable(notice));
        QVERIFY(!reg.OpenKey(u"Quillet"_qs, false));
        QCOMPARE(QDir(config.HiveFolder()).entryList({u"user.reg.corrupt-*"_qs}).size(), 1);
        QVERIFY(!config.HiveExists());
    }

    // Another program holding the settings folder's lock delays a read or a write by at most
    // about a second: the read goes on from the file, the write fails with its value's error.
    void busyLockWaitsAboutASecond() {
        FreshConfig config;
        const QByteArray before = HiveWithKey("\"V\"=dword:00000001\n");
        config.WriteHive(before);
        // Held until the end of the test, so the lock stays busy through the open, the write and
        // the close.
        const OtherProcessLock lock(config.HiveFolder(), OtherProcessLock::Mode::Exclusive);
        QVERIFY(lock.Held());
        QElapsedTimer timer;
        timer.start();
        TRegistry reg;
        QVERIFY(reg.OpenKey(u"Software\\Quillet"_qs, false));
        QCOMPARE(reg.ReadInteger(u"V"_qs), 1);
        QCOMPARE(ErrorOf([&] { reg.WriteInteger(u"V"_qs, 2); }), u"Failed to set data for 'V'"_qs);
        reg.CloseKey();
        const qint64 waited = timer.elapsed();
        // Expects about two waits of a second, one for reading and one for writing, with 100 ms of
        // tolerance below. The upper bound leaves room for a slow machine but catches an accessor
        // that keeps waiting.
        QVERIFY2(waited >= 1900 && waited < 4000, qPrintable(QString::number(waited)));
        QCOMPARE(config.HiveBytes(), before);
    }

    void hiveFollowsXdgConfigHome() {
        FreshConfig config;
        QCOMPARE(TRegistry::HivePath(), config.HivePath());
        // The path must be worked out afresh at each call; a cached one would still point to the
        // folder set before. With the variable gone, .config in the home folder applies.
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(TRegistry::HivePath(), QDir::homePath() + u"/.config/quillet/user.reg"_qs);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QUILLET_TEST_MAIN(TestRegistry)
#include "test_registry.moc"
