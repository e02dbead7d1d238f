// The rules for text crossing the editor's edges: text entering from outside, text for
// display, and which bytes make words.
#include <QRandomGenerator>
#include <algorithm>

#include "platform/TextRules.h"
#include "tests/support/TestMain.h"

namespace {

using Encoding = TextEncoding::Encoding;
// The tables carry encodings as plain int, which Qt Test can store and print without registering
// the enum. The tests cast them back before the call.
constexpr int kCodePage = static_cast<int>(Encoding::Windows1252);
constexpr int kUtf8 = static_cast<int>(Encoding::Utf8);
constexpr int kUtf16 = static_cast<int>(Encoding::Utf16Le);

}  // namespace

// The tables state what the rules give for known input, and the tests only call the rule and
// compare. No state passes between rows. The tests in parts lean on the whole-text ones: they
// reuse the table or take the result for the whole text as the expected value.
class TextRulesTest : public QObject {
    Q_OBJECT

  private slots:
    // Pastes, drops, typing, input methods and replacements all enter this way.
    void textFromOutside_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("empty") << QString() << QByteArray() << kCodePage;
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc") << kCodePage;
        QTest::newRow("CR LF stays")
            << QStringLiteral("a\r\nb") << QByteArray("a\r\nb") << kCodePage;
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << QByteArray("a\r\nb") << kCodePage;
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb") << kCodePage;
        // Only CR followed by LF is one break. In the other order each stands alone and becomes a
        // CR LF of its own, so two bytes turn into four.
        QTest::newRow("LF CR is two breaks")
            << QStringLiteral("a\n\rb") << QByteArray("a\r\n\r\nb") << kCodePage;
        QTest::newRow("CR before CR LF")
            << QStringLiteral("\r\r\n") << QByteArray("\r\n\r\n") << kCodePage;
        QTest::newRow("tab stays") << QStringLiteral("a\tb") << QByteArray("a\tb") << kCodePage;
        QTest::newRow("code page letters") << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9\xC5\xA0")
                                           << QByteArray("\x80\xE9\x8A") << kCodePage;
        QTest::newRow("outside the code page")
            << QString::fromUtf8("x\xCE\xA9y") << QByteArray("x?y") << kCodePage;
        // The character takes two UTF-16 units in the QString but gives a single question mark:
        // the replacement counts characters and not units.
        QTest::newRow("outside the basic plane is one ?")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("?") << kCodePage;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?") << kCodePage;
        // U+2400 is what ForDisplay shows for a NUL in code page text. On the way in it is not
        // turned back into a NUL, but treated like any character the code page lacks.
        QTest::newRow("stand-in of NUL") << QString(QChar(0x2400)) << QByteArray("?") << kCodePage;
        QTest::newRow("UTF-8 takes every character")
            << QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xCE\xA9")
            << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xCE\xA9") << kUtf8;
        QTest::newRow("UTF-8, lone LF and CR")
            << QStringLiteral("a\nb\rc") << QByteArray("a\r\nb\r\nc") << kUtf8;
        // The expected bytes are UTF-8 although the encoding is UTF-16: the text of such a
        // document is held in the editor as UTF-8.
        QTest::newRow("UTF-16, NUL's stand-in is a character")
            << QString(QChar(0x2400)) << QByteArray("\xE2\x90\x80") << kUtf16;
        // A lone surrogate has no UTF-8 form, so U+FFFD takes its place, where the code page row
        // above has a question mark.
        QTest::newRow("UTF-8, lone surrogate")
            << QString(QChar(0xD800)) << QByteArray("\xEF\xBF\xBD") << kUtf8;
    }
    void textFromOutside() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QCOMPARE(TextRules::FromOutside(text, static_cast<Encoding>(encoding)), bytes);
    }

    // Another program's clipboard sends UTF-8: it enters as the same text made characters
    // would, each byte of no valid sequence as U+FFFD.
    void utf8FromOutside_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("empty") << QByteArray() << QByteArray() << kUtf8;
        QTest::newRow("every kind of break")
            << QByteArray("a\nb\rc\r\nd\n\re\r") << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n")
            << kUtf8;
        QTest::newRow("NUL is a character")
            << QByteArray("a\0b", 3) << QByteArray("a\0b", 3) << kUtf8;
        QTest::newRow("characters of two, three and four bytes")
            << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\n")
            << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n") << kUtf16;
        const QByteArray fffd("\xEF\xBF\xBD");
        QTest::newRow("a stray byte, a sequence cut short at the end")
            << QByteArray("a\xFF b\xC3") << "a" + fffd + " b" + fffd << kUtf8;
        // Each byte of a broken sequence counts for itself: F0 9F 98 gives three replacement
        // characters and E4 B8 two. The CR LF after the first one stays a single break.
        QTest::newRow("a character cut short before more text, CR LF")
            << QByteArray("\xF0\x9F\x98\r\nz\xE4\xB8")
            << fffd.repeated(3) + "\r\nz" + fffd.repeated(2) << kUtf8;
        // The literal is split before the a, which is a hexadecimal digit and would otherwise be
        // read as part of the escape before it.
        QTest::newRow("continuation bytes alone, a lead that starts none")
            << QByteArray(
                   "\x80\xBF\xF5\x80"
                   "a")
            << fffd.repeated(4) + "a" << kUtf8;
        // ED A0 80 would be a surrogate and C0 AF a slash in too many bytes. UTF-8 allows neither,
        // so all five bytes are replaced one by one.
        QTest::newRow("an encoded surrogate, an overlong form")
            << QByteArray("\xED\xA0\x80\xC0\xAF") << fffd + fffd + fffd + fffd + fffd << kUtf8;
        // The four bytes of the emoji are one valid character and give one question mark; the
        // stray FF gives the other.
        QTest::newRow("code page: its letters, ? for the others, breaks")
            << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\n\xF0\x9F\x98\x80\xFF")
            << QByteArray("caf\xE9 \x80\r\n??") << kCodePage;
    }
    void utf8FromOutside() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QCOMPARE(TextRules::FromOutsideUtf8(utf8, static_cast<Encoding>(encoding)), bytes);
    }

    // The same text arriving in parts, cut anywhere (inside a character, between CR and LF),
    // enters as it does whole: in two parts cut at each place, and a byte at a time.
    void utf8FromOutsideInParts_data() { utf8FromOutside_data(); }
    void utf8FromOutsideInParts() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        const auto entered = [&](const QList<QByteArray>& parts) {
            // Each call starts with a fresh object, because it has to remember between parts a
            // character not yet complete and a CR that an LF may follow. Finish settles what is
            // still open at the end, such as the C3 that ends one of the rows.
            TextRules::EnteredUtf8 text(static_cast<Encoding>(encoding));
            for (const QByteArray& part : parts) text.Add(part.constData(), part.size());
            return text.Finish();
        };
        // The cut runs from 0 up to and including the size, so the first and the last round have
        // an empty part, which must change nothing. A text of 3 bytes is tried in four ways.
        for (qsizetype cut = 0; cut <= utf8.size(); ++cut) {
            QCOMPARE(entered({utf8.left(cut), utf8.mid(cut)}), bytes);
        }
        QList<QByteArray> bytewise;
        for (const char byte : utf8) bytewise.append(QByteArray(1, byte));
        // For the empty row this list has no parts at all, so Finish is also tried without any Add
        // before it.
        QCOMPARE(entered(bytewise), bytes);
    }

    // Texts made of the bytes that matter at a cut (breaks, the leads of every length, the
    // continuation bytes at the edges of their ranges, bytes that start nothing), in parts of
    // random sizes: the same as the text entered whole.
    void randomTextsInPartsEnterAsWhole() {
        const char alphabet[] = {'a',    '\r',   '\n',   '\xC2', '\xDF', '\xE0', '\xED',
                                 '\xEF', '\xF0', '\xF4', '\x80', '\x8F', '\x90', '\x9F',
                                 '\xA0', '\xBF', '\xC0', '\xF5', '\xFF'};
        // The fixed seed makes the same texts and cuts on each run, so a failing round can be
        // found again.
        QRandomGenerator random(17);
        for (int round = 0; round < 3000; ++round) {
            QByteArray utf8;
            // The upper bound is exclusive, so a text has 1 to 23 bytes.
            for (int n = random.bounded(1, 24); n > 0; --n)
                utf8 += alphabet[random.bounded(int(sizeof alphabet))];
            for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
                TextRules::EnteredUtf8 text(encoding);
                for (qsizetype at = 0; at < utf8.size();) {
                    // Parts have 0 to 4 bytes, and no more than are left. An empty part leaves the
                    // position where it is, and the loop simply draws again. With at most 4 bytes
                    // to a part, a character can be spread over several of them.
                    const qsizetype size =
                        std::min<qsizetype>(random.bounded(0, 5), utf8.size() - at);
                    text.Add(utf8.constData() + at, size);
                    at += size;
                }
                // The text entered whole serves as the expected value; the table of
                // utf8FromOutside is what pins that down.
                QCOMPARE(text.Finish(), TextRules::FromOutsideUtf8(utf8, encoding));
            }
        }
    }

    // The clipboard, the selection and the about box show the editor's bytes this way.
    void textForDisplay_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::newRow("empty") << QByteArray() << QString() << kCodePage;
        QTest::newRow("CR LF is LF") << QByteArray("a\r\nb") << QStringLiteral("a\nb") << kCodePage;
        QTest::newRow("two breaks")
            << QByteArray("\r\n\r\n") << QStringLiteral("\n\n") << kCodePage;
        // Unlike text that enters, text for display keeps its lone breaks as they are, and only
        // the pair CR LF is shortened to LF.
        QTest::newRow("lone LF stays") << QByteArray("a\nb") << QStringLiteral("a\nb") << kCodePage;
        QTest::newRow("lone CR stays") << QByteArray("a\rb") << QStringLiteral("a\rb") << kCodePage;
        QTest::newRow("code page letters")
            << QByteArray("\x80\xE9\x8A") << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9\xC5\xA0")
            << kCodePage;
        // A QString can hold a NUL, but U+2400 is shown in its place so that it is visible. The
        // literal is split because b is a hexadecimal digit.
        QTest::newRow("NUL shows as its stand-in") << QByteArray("a\0b", 3)
                                                   << QString::fromUtf8(
                                                          "a\xE2\x90\x80"
                                                          "b")
                                                   << kCodePage;
        QTest::newRow("UTF-8 characters, CR LF is LF")
            << QByteArray("\xC3\xA9\r\n\xF0\x9F\x98\x80")
            << QString::fromUtf8("\xC3\xA9\n\xF0\x9F\x98\x80") << kUtf8;
        // E9 announces a sequence of three bytes, but z cannot continue it. Only E9 is replaced,
        // and z remains a character.
        QTest::newRow("UTF-8, a stray byte")
            << QByteArray("a\xE9z") << QString::fromUtf8("a\xEF\xBF\xBDz") << kUtf8;
    }

    void textForDisplay() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QCOMPARE(TextRules::ForDisplay(bytes, static_cast<Encoding>(encoding)), text);
    }

    // Word moves, double-click, the accessible word and whole-word search share this.
    void wordBytes_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("word");
        QTest::newRow("small letter") << int('a') << true;
        QTest::newRow("capital letter") << int('Z') << true;
        QTest::newRow("digit") << int('7') << true;
        // From here on the numbers are Windows-1252 codes, so letters above 7F count as well,
        // among them 8A from the range where Latin-1 has control characters.
        QTest::newRow("e acute") << 0xE9 << true;
        QTest::newRow("S caron") << 0x8A << true;
        QTest::newRow("feminine ordinal") << 0xAA << true;
        QTest::newRow("superscript two") << 0xB2 << true;
        QTest::newRow("underscore") << int('_') << false;
        QTest::newRow("hyphen") << int('-') << false;
        QTest::newRow("space") << int(' ') << false;
        QTest::newRow("tab") << int('\t') << false;
        QTest::newRow("CR") << int('\r') << false;
        QTest::newRow("no-break space") << 0xA0 << false;
        QTest::newRow("multiplication sign") << 0xD7 << false;
        QTest::newRow("euro sign") << 0x80 << false;
        QTest::newRow("NUL") << 0 << false;
        QTest::newRow("undefined byte") << 0x81 << false;
    }
    void wordBytes() {
        QFETCH(int, byte);
        QFETCH(bool, word);
        // Both overloads must agree. Where char is signed, E9 arrives in the second one as -23,
        // and a rule that used that value directly would miss the letter.
        QCOMPARE(TextRules::IsWordByte(static_cast<unsigned char>(byte)), word);
        QCOMPARE(TextRules::IsWordByte(static_cast<char>(byte)), word);
    }

    // The same for the characters of UTF-8 text.
    void wordChars_data() {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("word");
        QTest::newRow("small letter") << uint('a') << true;
        QTest::newRow("digit") << uint('7') << true;
        QTest::newRow("e acute") << 0xE9u << true;
        QTest::newRow("Greek omega") << 0x3A9u << true;
        QTest::newRow("CJK ideograph") << 0x4E2Du << true;
        // This letter lies outside the basic plane, so the rule has to take the whole code point;
        // either half of its surrogate pair alone would not be a letter.
        QTest::newRow("mathematical bold A") << 0x1D400u << true;
        QTest::newRow("underscore") << uint('_') << false;
        QTest::newRow("no-break space") << 0xA0u << false;
        QTest::newRow("em dash") << 0x2014u << false;
        QTest::newRow("emoji") << 0x1F600u << false;
        // Stray bytes enter as U+FFFD, which is no word character, so they end a word just as
        // punctuation does.
        QTest::newRow("a stray byte's stand-in") << 0xFFFDu << false;
    }
    void wordChars() {
        QFETCH(uint, code);
        QFETCH(bool, word);
        QCOMPARE(TextRules::IsWordChar(char32_t(code)), word);
    }
};

QUILLET_TEST_MAIN(TextRulesTest)
#include "test_text_rules.moc"
