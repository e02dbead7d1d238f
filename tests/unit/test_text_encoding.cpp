// Telling a file's encoding, the buffer form of its text and back, and text entering a
// document in each encoding.
#include <QTest>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/support/ByteCases.h"
#include "tests/support/TestMain.h"

using TextEncoding::Encoding;
using TextEncoding::FileEncoding;

Q_DECLARE_METATYPE(Encoding)

namespace {

// A page of ordinary prose in Windows-1252: an accented letter every line or two.
QByteArray FrenchPage() {
    const QByteArray line(
        "Le c\xE9l\xE8"
        "bre caf\xE9 de la gare ferme \xE0 minuit, m\xEAme l'\xE9t\xE9.\r\n");
    return line.repeated(40);
}
QByteArray GermanPage() {
    const QByteArray line(
        "Die Stra\xDF"
        "e f\xFChrt \xFC"
        "ber die Br\xFC"
        "cke zum sch\xF6nen Platz.\n");
    return line.repeated(40);
}

// `lines` lines of `width` bytes of text and an LF each, the first byte of the first line a
// stray one (0xE9): the text besides the breaks is lines * width bytes.
QByteArray LinesWithOneStray(int lines, int width) {
    QByteArray file = QByteArray(width, 'x').append('\n').repeated(lines);
    file[0] = '\xE9';
    return file;
}

// `stray` stray bytes in ASCII words, then `multiByte` two-byte characters (e acute) with
// blanks: long enough that the file is told in several steps.
QByteArray StrayThenMultiByte(int stray, int multiByte) {
    return QByteArray("caf\xE9 ").repeated(stray) + QByteArray("\xC3\xA9 ").repeated(multiByte);
}

// The same the other way round: the stray bytes come last.
QByteArray MultiByteThenStray(int multiByte, int stray) {
    return QByteArray("\xC3\xA9 ").repeated(multiByte) + QByteArray("caf\xE9 ").repeated(stray);
}

// 4 MiB of ASCII with `multiByte` two-byte characters spread over all of it and `stray` stray
// bytes over all but its first 1.5 MiB: a large file that its start does not decide.
QByteArray LargeWithStrayLater(int multiByte, int stray) {
    constexpr qsizetype kSize = qsizetype{4} << 20;
    constexpr qsizetype kClear = qsizetype{3} << 19;
    QByteArray file(kSize, 'x');
    const auto place = [&file](qsizetype at, const char* bytes, qsizetype n) {
        while (file.mid(at - 1, n + 2) != QByteArray(n + 2, 'x')) ++at;  // apart from others
        std::memcpy(file.data() + at, bytes, static_cast<size_t>(n));
    };
    for (int i = 0; i < multiByte; ++i) place(1 + (kSize - 8) * i / multiByte, "\xC3\xA9", 2);
    for (int i = 0; i < stray; ++i) place(kClear + (kSize - kClear - 8) * i / stray, "\xE9", 1);
    return file;
}

// A large UTF-16 file with its mark, of four parts of an odd number of units each, and its
// UTF-8: mostly ASCII, or with `pairsOnly` every part's edge inside a pair; `shifted` puts one
// unit alone among the pairs early on, so that a later edge at an even distance cuts one too.
std::pair<QByteArray, QByteArray> LargeUtf16(bool bigEndian, bool pairsOnly, bool shifted) {
    struct Atom {
        std::vector<char16_t> units;
        QByteArray utf8;
    };
    const std::vector<Atom> atoms = {
        {{u'a'}, "a"},
        {{u'\r', u'\n'}, "\r\n"},
        {{0x00E9}, "\xC3\xA9"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD800}, "\xED\xA0\x80"},  // alone
        {{0xDC00}, "\xED\xB0\x80"},
    };
    QByteArray file(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    QByteArray expected;
    // Four parts of an odd number of units each: with pairs only, every edge cuts a pair.
    const qsizetype units = 4 * ((qsizetype(1) << 21) + 1);
    quint32 state = 7;
    qsizetype written = 0;
    size_t last = 0;
    while (written < units) {
        state = state * 1103515245u + 12345u;
        const auto pick = static_cast<size_t>(state >> 16);
        // Mostly ASCII, as text is; a lone low surrogate never right after a lone high one.
        size_t i = pairsOnly ? 4 : (pick % 4 != 0 ? 0 : pick % atoms.size());
        if (shifted && written == 1000) i = 0;
        if (i == 6 && last == 5) i = 0;
        last = i;
        const Atom& atom = atoms[i];
        if (written + static_cast<qsizetype>(atom.units.size()) > units) break;
        for (const char16_t u : atom.units) {
            const char hi = static_cast<char>(u >> 8);
            const char lo = static_cast<char>(u & 0xFF);
            file += bigEndian ? hi : lo;
            file += bigEndian ? lo : hi;
        }
        written += static_cast<qsizetype>(atom.units.size());
        expected += atom.utf8;
    }
    return {file, expected};
}

}  // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT

  private slots:
    // What a file is read as, and what the editor holds of it; saving that gives the file.
    void filesAreReadAndWrittenBack_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("held");
        using B = QByteArray;
        const B utf8 =
            QStringLiteral("Caf\u00E9 \u00FCber na\u00EFve \u4E2D\u6587 \U0001F600").toUtf8();
        QTest::newRow("empty") << B() << Encoding::Utf8 << false << B();
        QTest::newRow("ASCII") << B("plain\n") << Encoding::Utf8 << false << B("plain\n");
        QTest::newRow("UTF-8") << utf8 << Encoding::Utf8 << false << utf8;
        QTest::newRow("UTF-8 with a mark")
            << B("\xEF\xBB\xBF") + utf8 << Encoding::Utf8 << true << utf8;
        QTest::newRow("only a mark") << B("\xEF\xBB\xBF") << Encoding::Utf8 << true << B();
        QTest::newRow("UTF-8 and a stray byte")
            << utf8 + B("\xE9 ") + utf8 << Encoding::Utf8 << false << utf8 + B("\xE9 ") + utf8;
        const B log = B("12:00:01 request served in 3 ms\n").repeated(1024);
        QTest::newRow("a long log and one Latin-1 byte")
            << log + B("caf\xE9\n") + log << Encoding::Utf8 << false << log + B("caf\xE9\n") + log;
        QTest::newRow("NULs") << B("a\0b\0", 4) << Encoding::Utf8 << false << B("a\0b\0", 4);
        QTest::newRow("French in Windows-1252")
            << FrenchPage() << Encoding::Windows1252 << false << FrenchPage();
        QTest::newRow("German in Windows-1252")
            << GermanPage() << Encoding::Windows1252 << false << GermanPage();
        QTest::newRow("one accented word in Windows-1252")
            << B("caf\xE9\n") << Encoding::Windows1252 << false << B("caf\xE9\n");
        QTest::newRow("a mark before Windows-1252")
            << B("\xEF\xBB\xBF\xE9t\xE9 \xE0 l'\xEEle") << Encoding::Windows1252 << false
            << B("\xEF\xBB\xBF\xE9t\xE9 \xE0 l'\xEEle");
        QTest::newRow("overlong, surrogate, beyond U+10FFFF are no UTF-8")
            << B("\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80") << Encoding::Windows1252 << false
            << B("\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80");
        // The edges of the rule: eight valid multi-byte characters a stray byte, and 16 KiB of
        // text besides the line breaks a stray byte.
        const B eacute("\xC3\xA9");
        QTest::newRow("exactly eight to one") << eacute.repeated(8) + B("\xE9") << Encoding::Utf8
                                              << false << eacute.repeated(8) + B("\xE9");
        QTest::newRow("one short of eight to one")
            << eacute.repeated(7) + B("\xE9") << Encoding::Windows1252 << false
            << eacute.repeated(7) + B("\xE9");
        QTest::newRow("exactly 16 KiB of text for a stray byte")
            << LinesWithOneStray(256, 64) << Encoding::Utf8 << false << LinesWithOneStray(256, 64);
        QTest::newRow("16 KiB with the breaks, less without them")
            << LinesWithOneStray(256, 63) << Encoding::Windows1252 << false
            << LinesWithOneStray(256, 63);
        QTest::newRow("a stray byte a line, the last 16 KiB in UTF-8")
            << StrayThenMultiByte(10000, 80000) << Encoding::Utf8 << false
            << StrayThenMultiByte(10000, 80000);
        QTest::newRow("a stray byte a line, one character short at the end")
            << StrayThenMultiByte(10000, 79999) << Encoding::Windows1252 << false
            << StrayThenMultiByte(10000, 79999);
        QTest::newRow("UTF-8, its stray bytes all at the end")
            << MultiByteThenStray(80000, 10000) << Encoding::Utf8 << false
            << MultiByteThenStray(80000, 10000);
        QTest::newRow("UTF-8, one stray byte too many in its last bytes")
            << MultiByteThenStray(80000, 10000) + B("\xE9") << Encoding::Windows1252 << false
            << MultiByteThenStray(80000, 10000) + B("\xE9");
        QTest::newRow("a long ASCII file, its last byte a stray one")
            << B(1 << 20, 'x') + B("\xE9") << Encoding::Utf8 << false
            << B(1 << 20, 'x') + B("\xE9");
        QTest::newRow("a short ASCII file, its last byte a stray one")
            << B(100, 'x') + B("\xE9") << Encoding::Windows1252 << false << B(100, 'x') + B("\xE9");
        QTest::newRow("a large file, eight characters to a stray byte")
            << LargeWithStrayLater(3200, 400) << Encoding::Utf8 << false
            << LargeWithStrayLater(3200, 400);
        QTest::newRow("a large file, one character short")
            << LargeWithStrayLater(3199, 400) << Encoding::Windows1252 << false
            << LargeWithStrayLater(3199, 400);
        const QString text = QStringLiteral("h\u00E9\r\n\u4E2D\U0001F600");
        QTest::newRow("UTF-16 LE")
            << Utf16(text, false) << Encoding::Utf16Le << true << text.toUtf8();
        QTest::newRow("UTF-16 BE")
            << Utf16(text, true) << Encoding::Utf16Be << true << text.toUtf8();
        QTest::newRow("UTF-16 of odd length")
            << Utf16(QStringLiteral("ab"), false) + B("!") << Encoding::Utf16Le << true << B("ab");
        QTest::newRow("UTF-16 with lone surrogates")
            << B("\xFF\xFE\x00\xD8x\x00\x00\xDC", 8) << Encoding::Utf16Le << true
            << B("\xED\xA0\x80x\xED\xB0\x80");
        QTest::newRow("only a UTF-16 mark") << B("\xFE\xFF") << Encoding::Utf16Be << true << B();
    }
    void filesAreReadAndWrittenBack() {
        QFETCH(QByteArray, file);
        QFETCH(Encoding, encoding);
        QFETCH(bool, mark);
        QFETCH(QByteArray, held);
        const FileEncoding detected = TextEncoding::DetectEncoding(file);
        QCOMPARE(detected.encoding, encoding);
        QCOMPARE(detected.byteOrderMark, mark);
        const QByteArray buffer = TextEncoding::DecodeToBuffer(file, detected);
        QCOMPARE(buffer, held);
        QCOMPARE(TextEncoding::EncodeFromBuffer(buffer, detected), file);
    }

    // A large UTF-16 file is made UTF-8 in parts: every unit lands in its place, a pair cut by
    // a part's edge, or by the edge of a stretch whose memory is given back, is still one
    // character, and a lone surrogate keeps its own form. A file given up (as Open gives it)
    // reads the same, and one given up while another array shares it leaves that array whole.
    void largeUtf16IsReadWhole_data() {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<bool>("pairsOnly");  // every part's edge falls inside a pair
        QTest::addColumn<bool>("shifted");    // one unit alone early on: a stretch's edge, too
        QTest::newRow("LE, mixed") << false << false << false;
        QTest::newRow("BE, mixed") << true << false << false;
        QTest::newRow("LE, pairs only") << false << true << false;
        QTest::newRow("BE, pairs only, shifted") << true << true << true;
    }
    void largeUtf16IsReadWhole() {
        QFETCH(bool, bigEndian);
        QFETCH(bool, pairsOnly);
        QFETCH(bool, shifted);
        const auto [file, expected] = LargeUtf16(bigEndian, pairsOnly, shifted);
        FileEncoding encoding;
        encoding.encoding = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
        encoding.byteOrderMark = true;
        QCOMPARE(TextEncoding::DecodeToBuffer(file, encoding), expected);
        QByteArray own(file.constData(), file.size());  // shared with no other array
        QCOMPARE(TextEncoding::DecodeToBuffer(std::move(own), encoding), expected);
        const QByteArray original(file.constData(), file.size());
        QByteArray shared = file;
        QCOMPARE(TextEncoding::DecodeToBuffer(std::move(shared), encoding), expected);
        QCOMPARE(file, original);
    }

    // Text typed, pasted or composed, as it goes into a document of each encoding.
    void enteredTextTakesWhatTheEncodingHolds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("windows1252");
        using B = QByteArray;
        QTest::newRow("ASCII") << QStringLiteral("a\tb\r\n") << B("a\tb\r\n") << B("a\tb\r\n");
        QTest::newRow("e acute") << QStringLiteral("\u00E9") << B("\xC3\xA9") << B("\xE9");
        QTest::newRow("u diaeresis") << QStringLiteral("\u00FC") << B("\xC3\xBC") << B("\xFC");
        QTest::newRow("euro") << QStringLiteral("\u20AC") << B("\xE2\x82\xAC") << B("\x80");
        QTest::newRow("CJK") << QStringLiteral("\u4E2D") << B("\xE4\xB8\xAD") << B("?");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << B("\xF0\x9F\x98\x80") << B("?");
        QTest::newRow("combining mark") << QStringLiteral("e\u0301") << B("e\xCC\x81") << B("e?");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << B("\xEF\xBF\xBD") << B("?");
        QTest::newRow("a stand-in's character")
            << QStringLiteral("\u2400") << B("\xE2\x90\x80") << B("?");
    }
    void enteredTextTakesWhatTheEncodingHolds() {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, windows1252);
        QCOMPARE(TextEncoding::EncodeEntered(text, Encoding::Utf8), utf8);
        QCOMPARE(TextEncoding::EncodeEntered(text, Encoding::Utf16Le), utf8);
        QCOMPARE(TextEncoding::EncodeEntered(text, Encoding::Windows1252), windows1252);
    }

    // Typed text in a UTF-16 document is saved as its code units.
    void enteredTextIsSavedInUtf16() {
        const QString text = QStringLiteral("\u00E9\u4E2D\U0001F600");
        for (const bool bigEndian : {false, true}) {
            const FileEncoding encoding{
                bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le, true, {}};
            QCOMPARE(TextEncoding::EncodeFromBuffer(
                         TextEncoding::EncodeEntered(text, encoding.encoding), encoding),
                     Utf16(text, bigEndian));
        }
    }

    void sequenceLengths_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        using B = QByteArray;
        QTest::newRow("ASCII") << B("a") << 1;
        QTest::newRow("two") << B("\xC3\xA9") << 2;
        QTest::newRow("three") << B("\xE4\xB8\xAD") << 3;
        QTest::newRow("four") << B("\xF0\x9F\x98\x80") << 4;
        QTest::newRow("cut short") << B("\xE4\xB8") << 0;
        QTest::newRow("lone continuation") << B("\x80") << 0;
        QTest::newRow("overlong two") << B("\xC1\xBF") << 0;
        QTest::newRow("overlong three") << B("\xE0\x9F\xBF") << 0;
        QTest::newRow("overlong four") << B("\xF0\x8F\xBF\xBF") << 0;
        QTest::newRow("surrogate") << B("\xED\xA0\x80") << 0;
        QTest::newRow("last before surrogates") << B("\xED\x9F\xBF") << 3;
        QTest::newRow("U+10FFFF") << B("\xF4\x8F\xBF\xBF") << 4;
        QTest::newRow("beyond U+10FFFF") << B("\xF4\x90\x80\x80") << 0;
        QTest::newRow("F5") << B("\xF5\x80\x80\x80") << 0;
    }
    void sequenceLengths() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(
            TextEncoding::Utf8SequenceLength(bytes.constData(), bytes.constData() + bytes.size()),
            length);
    }

    // Valid and stray bytes are counted the same wherever they fall: at every offset across
    // the blocks the scan reads at once, among ASCII or among characters that straddle them,
    // followed by more text or ending it.
    void scanCountsWhereverTheBytesFall_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("stray");
        QTest::addColumn<int>("multiByte");
        using B = QByteArray;
        QTest::newRow("two") << B("\xC3\xA9") << 0 << 1;
        QTest::newRow("three") << B("\xE4\xB8\xAD") << 0 << 1;
        QTest::newRow("four") << B("\xF0\x9F\x98\x80") << 0 << 1;
        QTest::newRow("last before surrogates") << B("\xED\x9F\xBF") << 0 << 1;
        QTest::newRow("U+10FFFF") << B("\xF4\x8F\xBF\xBF") << 0 << 1;
        QTest::newRow("cut short") << B("\xE4\xB8") << 2 << 0;
        QTest::newRow("lone continuation") << B("\x80") << 1 << 0;
        QTest::newRow("overlong two") << B("\xC1\xBF") << 2 << 0;
        QTest::newRow("overlong three") << B("\xE0\x9F\xBF") << 3 << 0;
        QTest::newRow("overlong four") << B("\xF0\x8F\xBF\xBF") << 4 << 0;
        QTest::newRow("surrogate") << B("\xED\xA0\x80") << 3 << 0;
        QTest::newRow("beyond U+10FFFF") << B("\xF4\x90\x80\x80") << 4 << 0;
        QTest::newRow("F5") << B("\xF5\x80\x80\x80") << 4 << 0;
        QTest::newRow("stray between") << B("\xC3\xA9\xE9\xC3\xA9") << 1 << 2;
    }
    void scanCountsWhereverTheBytesFall() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, stray);
        QFETCH(int, multiByte);
        const QByteArray han("\xE4\xB8\xAD");  // three bytes: they straddle every boundary
        for (const bool amongHan : {false, true}) {
            for (const bool last : {false, true}) {
                for (int offset = 0; offset < 200; ++offset) {
                    const QByteArray before =
                        amongHan ? han.repeated(offset) : QByteArray(offset, 'a');
                    const QByteArray after = last ? QByteArray() : before + QByteArray(150, 'a');
                    const QByteArray text = before + bytes + after;
                    const int padding = amongHan ? (last ? offset : 2 * offset) : 0;
                    const auto scan = TextEncoding::ScanUtf8(text.constData(), text.size());
                    QCOMPARE(scan.stray, stray);
                    QCOMPARE(scan.multiByte, multiByte + padding);
                }
            }
        }
    }
};

QUILLET_TEST_MAIN(TextEncodingTest)
#include "test_text_encoding.moc"
