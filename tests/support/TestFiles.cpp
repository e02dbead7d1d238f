/*
 * Reads and writes whole test files without text mode, so the bytes on disk equal the arrays
 * exactly, line breaks included.
 */
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTest>

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray BytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
}
