// File names as bytes and as the editor's text: every name keeps its exact bytes, and a name
// that is not valid UTF-8 shows its stray bytes as U+FFFD.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ranges>
#include <vector>

#include "platform/files/FileNames.h"
#include "tests/support/TestMain.h"

using namespace Qt::StringLiterals;

namespace {

// Makes an empty file, or a folder when the path ends in '/', named by exactly these bytes.
bool CreateRaw(const QByteArray& path) {
    if (path.endsWith('/')) return ::mkdir(path.constData(), 0700) == 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

QString Stray(unsigned char byte) { return QChar(char16_t(0xDC00 + byte)); }

}  // namespace

class FileNamesTest : public QObject {
    Q_OBJECT

  private:
    // Folders end in '/'; each after the folder it is in.
    const std::vector<QByteArray> kRawFiles{"/caf\xE9.txt",          "/two\xE8.txt",
                                            "/two\xE9.txt",          "/dossier\xE0/",
                                            "/dossier\xE0/note\xFF", "/plain.txt"};
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;
    QString base_;

  private slots:
    // What the editor holds of a name, what it shows of it, and the name's bytes back again.
    void namesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("shown");
        using B = QByteArray;
        const QString bad = QString(QChar::ReplacementCharacter);
        const QString utf8 = QStringLiteral("caf\u00E9 \u4E2D\u6587 \U0001F600.txt");
        QTest::newRow("ASCII") << B("notes.txt") << u"notes.txt"_s << u"notes.txt"_s;
        QTest::newRow("valid UTF-8") << utf8.toUtf8() << utf8 << utf8;
        QTest::newRow("Latin-1 byte")
            << B("caf\xE9.txt") << u"caf"_s + Stray(0xE9) + u".txt"_s << u"caf"_s + bad + u".txt"_s;
        QTest::newRow("UTF-8 and Latin-1 mixed")
            << B("\xC3\xA9t\xE9") << u"\u00E9t"_s + Stray(0xE9) << u"\u00E9t"_s + bad;
        QTest::newRow("a lone 0xFF") << B("\xFF") << Stray(0xFF) << bad;
        QTest::newRow("a lone continuation byte")
            << B("a\x80") << u"a"_s + Stray(0x80) << u"a"_s + bad;
        QTest::newRow("overlong '/'") << B("\xC0\xAF") << Stray(0xC0) + Stray(0xAF) << bad + bad;
        QTest::newRow("overlong three bytes")
            << B("\xE0\x80\xAF") << Stray(0xE0) + Stray(0x80) + Stray(0xAF) << bad + bad + bad;
        QTest::newRow("a surrogate's form")
            << B("\xED\xA0\x80") << Stray(0xED) + Stray(0xA0) + Stray(0x80) << bad + bad + bad;
        QTest::newRow("past U+10FFFF")
            << B("\xF4\x90\x80\x80") << Stray(0xF4) + Stray(0x90) + Stray(0x80) + Stray(0x80)
            << bad + bad + bad + bad;
        QTest::newRow("cut short at the end")
            << B("x\xE2\x82") << u"x"_s + Stray(0xE2) + Stray(0x82) << u"x"_s + bad + bad;
        // U+1F4A9's low surrogate lies among the stray bytes' ones: it stays a character.
        QTest::newRow("a character beyond the BMP before a stray byte")
            << B("\xF0\x9F\x92\xA9\xE9") << u"\U0001F4A9"_s + Stray(0xE9) << u"\U0001F4A9"_s + bad;
    }
    void namesKeepTheirBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, held);
        QFETCH(QString, shown);
        QCOMPARE(DecodeFileName(bytes), held);
        QCOMPARE(EncodeFileName(held), bytes);
        QCOMPARE(ShowStrayBytes(held), shown);
    }

    // Every byte string of two bytes survives the way through the editor, and shows as text
    // with no stray byte left in it.
    void everyTwoBytesRoundTrip() {
        QStringList wrong;
        for (int a = 1; a < 256; ++a) {
            for (int b = 1; b < 256; ++b) {
                const QByteArray bytes{char(a), char(b)};
                const QString held = DecodeFileName(bytes);
                const bool kept = EncodeFileName(held) == bytes;
                if (!kept || !ShowStrayBytes(held).isValidUtf16()) wrong << bytes.toHex();
            }
        }
        QCOMPARE(wrong, QStringList());
    }

    // A lone surrogate that stands for no byte (text from elsewhere) is no byte of the name.
    void otherLoneSurrogatesAreReplaced() {
        QCOMPARE(EncodeFileName(u"a"_s + QChar(char16_t(0xDC10))), QByteArray("a?"));
    }

    // A folder of files whose names are not all valid UTF-8, for the tests of FindShownFile.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = EncodeFileName(dir_->path());
        base_ = dir_->path() + u'/';
        for (const QByteArray& name : kRawFiles)
            QVERIFY2(CreateRaw(root_ + name), name.constData());
    }
    void cleanup() {
        // QTemporaryDir cannot name these to remove them: the deepest first.
        for (const QByteArray& name : std::views::reverse(kRawFiles))
            ::remove((root_ + name).constData());
        dir_.reset();
    }

    // The name a file dialog gives back, as it showed it, finds the file it stands for.
    void shownNamesFindTheirFile_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("found");  // relative to the folder
        const QString bad = QString(QChar::ReplacementCharacter);
        QTest::newRow("the one file that shows so")
            << u"caf"_s + bad + u".txt"_s << QByteArray("caf\xE9.txt");
        QTest::newRow("a folder on the way too")
            << u"dossier"_s + bad + u"/note"_s + bad << QByteArray("dossier\xE0/note\xFF");
        QTest::newRow("two files show alike: as given")
            << u"two"_s + bad + u".txt"_s << QByteArray("two\xEF\xBF\xBD.txt");
        QTest::newRow("nothing shows so: a new file")
            << u"new"_s + bad << QByteArray("new\xEF\xBF\xBD");
        QTest::newRow("a name that exists as it stands")
            << u"plain.txt"_s << QByteArray("plain.txt");
    }
    void shownNamesFindTheirFile() {
        QFETCH(QString, shown);
        QFETCH(QByteArray, found);
        QCOMPARE(EncodeFileName(FindShownFile(base_ + shown)), root_ + '/' + found);
    }

    // A relative name is looked for in the current folder.
    void relativeShownNameIsFoundInTheCurrentFolder() {
        const QString start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        const QString found = FindShownFile(u"caf"_s + QChar::ReplacementCharacter + u".txt"_s);
        QDir::setCurrent(start);
        QCOMPARE(EncodeFileName(found), QByteArray("caf\xE9.txt"));
    }

    void existenceGoesByTheExactBytes() {
        QVERIFY(FileNameExists(DecodeFileName(root_ + "/caf\xE9.txt")));
        QVERIFY(!FileNameExists(base_ + u"caf"_s + QChar::ReplacementCharacter + u".txt"_s));
    }
};

QUILLET_TEST_MAIN(FileNamesTest)

#include "test_file_names.moc"
