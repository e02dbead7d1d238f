// Files the editor cannot take as documents, named on the command line or chosen in the open
// dialog: each gets "Cannot open file" with its path, nothing hangs, and the editor keeps what
// it had. A binary file is no bad input: it opens, and saves back byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "document/TextFile.h"
#include "forms/main/Stringslib.h"
#include "platform/shell/Application.h"
#include "tests/support/ByteCases.h"
#include "tests/support/CommandLineArgument.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr uid_t kNobody = 65534;

// Every line break made CR LF, worked out apart from the reader: CR LF to LF, lone CR to LF,
// then LF to CR LF.
QByteArray CrLf(QByteArray bytes) {
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes.replace("\n", "\r\n");
}

// Little-endian UTF-16 code units after their mark as the editor holds them, worked out
// apart from the reader: a pair is one character, a lone surrogate its own three bytes.
QByteArray Utf16LeAsHeld(const QByteArray& file) {
    QList<char32_t> units;
    for (qsizetype i = 2; i + 1 < file.size(); i += 2)
        units += char32_t(uchar(file[i])) | char32_t(uchar(file[i + 1])) << 8;
    QByteArray out;
    for (qsizetype i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads as nobody for its lifetime where the test runs as the superuser, for whom no
// permission stops a read.
class Unprivileged {
  public:
    Unprivileged() {
        if (::geteuid() == 0) active_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~Unprivileged() {
        if (active_) {
            (void)!::seteuid(0);
            (void)!::setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    // Whether permissions now stop reads.
    bool Effective() const { return active_ || ::geteuid() != 0; }

  private:
    bool active_ = false;
};

}  // namespace

class BadInputTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QTemporaryDir config_;
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Makes the bad file of that kind and gives its path.
    QString Make(const QString& kind) {
        if (kind == u"folder") {
            QDir().mkpath(Path("a folder.txt"));
            return Path("a folder.txt");
        }
        if (kind == u"pipe") {
            ::mkfifo(QFile::encodeName(Path("pipe.txt")).constData(), 0666);
            return Path("pipe.txt");
        }
        if (kind == u"device") return QStringLiteral("/dev/zero");
        if (kind == u"unreadable") {
            WriteBytes(Path("secret.txt"), "not for you");
            ::chmod(QFile::encodeName(Path("secret.txt")).constData(), 0200);
            (void)!::chown(QFile::encodeName(Path("secret.txt")).constData(), kNobody, kNobody);
            return Path("secret.txt");
        }
        if (kind == u"too big") {
            // Sparse: no disk space, but a terabyte, more than the editor's text holds even
            // read from the file in pages.
            QFile f(Path("huge.txt"));
            if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(1) << 40)) return {};
            return Path("huge.txt");
        }
        return {};
    }

    void AddKinds() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"folder", "pipe", "device", "unreadable", "too big"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind);
        }
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        // The settings exist and are open to nobody too, who builds the window in one case.
        {
            ScriptedSeam seam;
            QuilletForms firstRun;
        }
        for (const QString& path : {config_.path(), config_.filePath(QStringLiteral("quillet"))}) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        }
        QVERIFY(
            ::chmod(
                QFile::encodeName(config_.filePath(QStringLiteral("quillet/user.reg"))).constData(),
                0666) == 0);
        // Passable for nobody, who must get as far as the file itself.
        QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    }
    void init() {
        DocTitle.clear();
        DocPath.clear();
        DocModified = 0;
    }
    void cleanup() { SetArgument(QString()); }

    void namedOnTheCommandLine_data() { AddKinds(); }
    void namedOnTheCommandLine() {
        QFETCH(QString, kind);
        const QString path = Make(kind);
        if (path.isEmpty()) QSKIP("this file system cannot hold the file");
        SetArgument(path);
        ScriptedSeam seam;
        seam.ExpectErrorBox(QStringLiteral("Cannot open file ") + path + u'.');
        std::unique_ptr<QuilletForms> forms;
        {
            const Unprivileged reader;
            if (kind == u"unreadable" && !reader.Effective()) {
                QSKIP("cannot drop the superuser's rights here, and they read any file");
            }
            forms = std::make_unique<QuilletForms>();
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms->main->windowTitle(), QStringLiteral("Quillet v1.0"));
        QCOMPARE(DocTitle, QStringLiteral("Noname.txt"));
        QCOMPARE(DocPath, QString());
        QCOMPARE(forms->main->RichEdit->Text(), QByteArray());
    }

    void chosenInTheOpenDialog_data() { AddKinds(); }
    void chosenInTheOpenDialog() {
        QFETCH(QString, kind);
        const QString path = Make(kind);
        if (path.isEmpty()) QSKIP("this file system cannot hold the file");
        ScriptedSeam seam;
        QuilletForms forms;
        const QString previous = Path("previous.txt");
        WriteBytes(previous, "kept\r\ntext");
        seam.ExpectOpenDialog([previous](TOpenDialog& d) {
            d.FileName = previous;
            return true;
        });
        forms.main->Open1->trigger();
        seam.ExpectOpenDialog([path](TOpenDialog& d) {
            d.FileName = path;
            return true;
        });
        seam.ExpectErrorBox(QStringLiteral("Cannot open file ") + path + u'.');
        {
            const Unprivileged reader;
            if (kind == u"unreadable" && !reader.Effective()) {
                QSKIP("cannot drop the superuser's rights here, and they read any file");
            }
            forms.main->Open1->trigger();
        }
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(forms.main->RichEdit->Text(), QByteArray("kept\r\ntext"));
        QCOMPARE(forms.main->windowTitle(), QStringLiteral("previous.txt"));
        QCOMPARE(DocPath, previous);
        QCOMPARE(DocModified, 0);
    }

    // Any bytes at all open, show, and save back with only their line breaks made the most
    // frequent of them.
    void binaryFileRoundTrips_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("held");   // what the editor holds
        QTest::addColumn<QByteArray>("saved");  // what a save writes back
        QByteArray all;
        for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
        QTest::newRow("every byte value") << all << CrLf(all) << InMostFrequentBreaks(all);
        QByteArray backwards = all;
        std::reverse(backwards.begin(), backwards.end());
        // It starts FF FE: read as UTF-16, lone surrogates and all.
        // Its bytes 0D and 0A are halves of code units, no breaks: it comes back unchanged.
        QTest::newRow("every byte value backwards")
            << backwards << CrLf(Utf16LeAsHeld(backwards)) << backwards;
        const quint32 seed = 20261222;
        QRandomGenerator random(seed);
        QByteArray noise(1 << 16, Qt::Uninitialized);
        for (char& c : noise) c = static_cast<char>(random.bounded(256));
        QTest::newRow("64 KB of noise") << noise << CrLf(noise) << InMostFrequentBreaks(noise);
        QByteArray utf16;
        for (const char16_t c : u"UTF-16 text\r\nwith two lines") {
            utf16 += static_cast<char>(c & 0xFF);
            utf16 += static_cast<char>(c >> 8);
        }
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") + utf16
                                << QByteArray("UTF-16 text\r\nwith two lines\0", 28)
                                << QByteArray("\xFF\xFE") + utf16;
    }
    void binaryFileRoundTrips() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, saved);
        const QString binary = Path("binary.bin");
        const QString copy = Path("copy.bin");
        WriteBytes(binary, bytes);
        QFile::remove(copy);
        ScriptedSeam seam;
        QuilletForms forms;
        seam.ExpectOpenDialog([binary](TOpenDialog& d) {
            d.FileName = binary;
            return true;
        });
        forms.main->Open1->trigger();
        QCOMPARE(forms.main->RichEdit->Text(), held);
        seam.ExpectSaveDialog([copy](TSaveDialog& d) {
            d.FileName = copy;
            return true;
        });
        forms.main->SaveAs1->trigger();
        forms.main->Save1->trigger();  // and over itself
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(BytesOf(copy), saved);
        QCOMPARE(BytesOf(binary), bytes);
    }
};

QUILLET_TEST_MAIN_WITH_ARGUMENT(BadInputTest)

#include "test_bad_input.moc"
