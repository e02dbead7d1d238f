#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// The byte cases of a document file: what is on disk, the editor text it gives (in the buffer
// form of the file's encoding; writing that text as it is gives exactly it), and what saving the
// document writes back: the file with every break in its most frequent style (LF on a tie, then CR
// LF). Columns "file", "text" and "saved".
inline void AddByteCaseColumns() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("saved");
}

inline QByteArray AllHighBytes() {
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
}

inline void AddByteCaseRows() {
    using B = QByteArray;
    const B all = AllHighBytes();
    QTest::newRow("LF only") << B("one\ntwo\n") << B("one\r\ntwo\r\n") << B("one\ntwo\n");
    QTest::newRow("CR only") << B("one\rtwo\r") << B("one\r\ntwo\r\n") << B("one\rtwo\r");
    QTest::newRow("LF CR is two breaks") << B("a\n\rb") << B("a\r\n\r\nb") << B("a\n\nb");
    QTest::newRow("CR CR LF") << B("a\r\r\nb") << B("a\r\n\r\nb") << B("a\r\n\r\nb");
    QTest::newRow("mixed, LF most")
        << B("a\r\nb\nc\rd\n\n\re") << B("a\r\nb\r\nc\r\nd\r\n\r\n\r\ne") << B("a\nb\nc\nd\n\n\ne");
    QTest::newRow("mixed, CR LF most")
        << B("a\r\nb\r\nc\nd\re") << B("a\r\nb\r\nc\r\nd\r\ne") << B("a\r\nb\r\nc\r\nd\r\ne");
    QTest::newRow("mixed, CR most")
        << B("a\rb\rc\r\nd\ne\r") << B("a\r\nb\r\nc\r\nd\r\ne\r\n") << B("a\rb\rc\rd\re\r");
    QTest::newRow("CR LF kept") << B("a\r\nb\r\n") << B("a\r\nb\r\n") << B("a\r\nb\r\n");
    QTest::newRow("no final break") << B("a\r\nlast") << B("a\r\nlast") << B("a\r\nlast");
    QTest::newRow("CR as last byte") << B("end\r") << B("end\r\n") << B("end\r");
    QTest::newRow("LF first") << B("\nx") << B("\r\nx") << B("\nx");
    QTest::newRow("only breaks, a tie") << B("\n\r\n\r") << B("\r\n\r\n\r\n") << B("\n\n\n");
    QTest::newRow("no break") << B("one line") << B("one line") << B("one line");
    QTest::newRow("empty") << B() << B() << B();
    // The UTF-8 mark is kept beside the text, not in it.
    QTest::newRow("byte-order mark")
        << B("\xEF\xBB\xBFhi\n") << B("hi\r\n") << B("\xEF\xBB\xBFhi\n");
    QTest::newRow("tabs") << B("\ta\t\tb\r\n\t") << B("\ta\t\tb\r\n\t") << B("\ta\t\tb\r\n\t");
    QTest::newRow("bytes 0x80 to 0xFF") << all << all << all;
    QTest::newRow("rich text markup")
        << B("{\\rtf1 hi\\par\n}") << B("{\\rtf1 hi\\par\r\n}") << B("{\\rtf1 hi\\par\n}");
    // UTF-16LE "hi" and a break: the NULs stay where they are.
    QTest::newRow("NULs") << B("h\0i\0\n\0", 6) << B("h\0i\0\r\n\0", 7) << B("h\0i\0\n\0", 6);
    QTest::newRow("NUL first and last") << B("\0x\0", 3) << B("\0x\0", 3) << B("\0x\0", 3);
}

// What saving a document opened from these bytes writes, worked out another way than the
// editor does it: the kinds of break counted with plain substring counts, then every break
// made LF and every LF made the most frequent break.
inline QByteArray InMostFrequentBreaks(QByteArray bytes) {
    const qsizetype crLf = bytes.count("\r\n");
    const qsizetype lf = bytes.count('\n') - crLf;
    const qsizetype cr = bytes.count('\r') - crLf;
    const char* style = lf >= crLf && lf >= cr ? "\n" : crLf >= cr ? "\r\n" : "\r";
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes.replace("\n", style);
}

// UTF-16 of text, with its mark, in the given order.
inline QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
