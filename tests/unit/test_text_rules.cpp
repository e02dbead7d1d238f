// The rules for text crossing the editor's edges: text entering from outside, text for
// display, and which bytes make words.
#include "platform/TextRules.h"
#include "tests/support/TestMain.h"

class TextRulesTest : public QObject {
    Q_OBJECT

  private slots:
    // Pastes, drops, typing, input methods and replacements all enter this way.
    void textFromOutside_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("CR LF stays") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("LF CR is two breaks")
            << QStringLiteral("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("CR before CR LF") << QStringLiteral("\r\r\n") << QByteArray("\r\n\r\n");
        QTest::newRow("tab stays") << QStringLiteral("a\tb") << QByteArray("a\tb");
        QTest::newRow("code page letters")
            << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9\xC5\xA0") << QByteArray("\x80\xE9\x8A");
        QTest::newRow("outside the code page")
            << QString::fromUtf8("x\xCE\xA9y") << QByteArray("x?y");
        QTest::newRow("outside the basic plane is one ?")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("?");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        QTest::newRow("stand-in of NUL") << QString(QChar(0x2400)) << QByteArray("?");
    }
    void textFromOutside() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(TextRules::FromOutside(text), bytes);
    }

    // The clipboard, the selection and the about box show the editor's bytes this way.
    void textForDisplay_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("CR LF is LF") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("two breaks") << QByteArray("\r\n\r\n") << QStringLiteral("\n\n");
        QTest::newRow("lone LF stays") << QByteArray("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("lone CR stays") << QByteArray("a\rb") << QStringLiteral("a\rb");
        QTest::newRow("code page letters")
            << QByteArray("\x80\xE9\x8A") << QString::fromUtf8("\xE2\x82\xAC\xC3\xA9\xC5\xA0");
        QTest::newRow("NUL shows as its stand-in") << QByteArray("a\0b", 3)
                                                   << QString::fromUtf8(
                                                          "a\xE2\x90\x80"
                                                          "b");
    }
    void textForDisplay() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TextRules::ForDisplay(bytes), text);
    }

    // Word moves, double-click, the accessible word and whole-word search share this.
    void wordBytes_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("word");
        QTest::newRow("small letter") << int('a') << true;
        QTest::newRow("capital letter") << int('Z') << true;
        QTest::newRow("digit") << int('7') << true;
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
        QCOMPARE(TextRules::IsWordByte(static_cast<unsigned char>(byte)), word);
        QCOMPARE(TextRules::IsWordByte(static_cast<char>(byte)), word);
    }
};

QUILLET_TEST_MAIN(TextRulesTest)
#include "test_text_rules.moc"
