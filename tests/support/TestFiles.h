#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes as the whole file; a failure fails the running test.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The whole file, or "<unreadable>" when it cannot be opened.
QByteArray BytesOf(const QString& path);
