/*
 * Fills the buffer that the application sees as its first argument.
 */
#include "tests/support/CommandLineArgument.h"

#include <cstring>

#include "platform/files/FileNames.h"

char g_commandLineArgument[4096] = "";

void SetArgument(const QString& argument) { SetArgumentBytes(EncodeFileName(argument)); }

void SetArgumentBytes(const QByteArray& bytes) {
    QVERIFY(static_cast<size_t>(bytes.size()) < sizeof g_commandLineArgument);
    // The extra byte is QByteArray's terminating NUL, so at most 4095 bytes fit.
    std::memcpy(g_commandLineArgument, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
}
