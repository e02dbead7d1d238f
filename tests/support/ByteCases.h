#pragma once

#include <QByteArray>
#include <QTest>

// The byte cases of a document file: what is on disk, and the editor text it gives, which is
// also exactly what saving that text writes back. Columns "file" and "text".
inline void AddByteCaseColumns() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
}

inline QByteArray AllHighBytes() {
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
}

inline void AddByteCaseRows() {
    using B = QByteArray;
    QTest::newRow("LF only") << B("one\ntwo\n") << B("one\r\ntwo\r\n");
    QTest::newRow("CR only") << B("one\rtwo\r") << B("one\r\ntwo\r\n");
    QTest::newRow("LF CR is two breaks") << B("a\n\rb") << B("a\r\n\r\nb");
    QTest::newRow("CR CR LF") << B("a\r\r\nb") << B("a\r\n\r\nb");
    QTest::newRow("mixed") << B("a\r\nb\nc\rd\n\n\re") << B("a\r\nb\r\nc\r\nd\r\n\r\n\r\ne");
    QTest::newRow("CR LF kept") << B("a\r\nb\r\n") << B("a\r\nb\r\n");
    QTest::newRow("no final break") << B("a\r\nlast") << B("a\r\nlast");
    QTest::newRow("CR as last byte") << B("end\r") << B("end\r\n");
    QTest::newRow("LF first") << B("\nx") << B("\r\nx");
    QTest::newRow("only breaks") << B("\n\r\n\r") << B("\r\n\r\n\r\n");
    QTest::newRow("empty") << B() << B();
    QTest::newRow("byte-order mark") << B("\xEF\xBB\xBFhi\n") << B("\xEF\xBB\xBFhi\r\n");
    QTest::newRow("tabs") << B("\ta\t\tb\r\n\t") << B("\ta\t\tb\r\n\t");
    QTest::newRow("bytes 0x80 to 0xFF") << AllHighBytes() << AllHighBytes();
    QTest::newRow("rich text markup") << B("{\\rtf1 hi\\par\n}") << B("{\\rtf1 hi\\par\r\n}");
    // UTF-16LE "hi" and a break: the NULs stay where they are.
    QTest::newRow("NULs") << B("h\0i\0\n\0", 6) << B("h\0i\0\r\n\0", 7);
    QTest::newRow("NUL first and last") << B("\0x\0", 3) << B("\0x\0", 3);
}
