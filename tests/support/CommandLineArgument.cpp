#include "tests/support/CommandLineArgument.h"

#include <QFile>
#include <cstring>

char g_commandLineArgument[4096] = "";

void SetArgument(const QString& argument) {
    const QByteArray bytes = QFile::encodeName(argument);
    QVERIFY(static_cast<size_t>(bytes.size()) < sizeof g_commandLineArgument);
    std::memcpy(g_commandLineArgument, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
}
