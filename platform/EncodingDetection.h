#pragma once

#include "platform/TextEncoding.h"

// The ways the encoding's check can look at the bytes: TextEncoding::ScanUtf8 takes the fastest
// the processor has; each is here on its own so that it can be held to the plain one.
namespace EncodingDetection {

enum class Utf8Check {
    Sequences,  // sequence by sequence, on any processor
    Ssse3,      // valid stretches 64 bytes a step with SSSE3
    Avx2,       // the same with AVX2
};

// Whether this processor can run the check.
bool CanCheck(Utf8Check check);

// TextEncoding::ScanUtf8 by the given check, on one thread; only a check CanCheck allows.
TextEncoding::Utf8Scan ScanUtf8By(Utf8Check check, const char* data, qsizetype size);

// What the rule that tells the encoding asks of the check, each by the fastest check there is.
// The bytes above 0x7F in [p, end), on this thread or in parts on threads of their own.
qsizetype CountHighBytes(const char* p, const char* end);
qsizetype CountHighBytesInParts(const char* p, const char* end);
// Scans the sequences that start in [p, stop), which may end as far as end; returns where the
// next one starts. `high` counts the bytes above 0x7F scanned.
const char* ScanUtf8Block(const char* p, const char* stop, const char* end,
                          TextEncoding::Utf8Scan& scan, qsizetype& high);
// Counts the sequences of [p, end) as one scan from p would, in parts on threads of their own.
TextEncoding::Utf8Scan ScanUtf8InParts(const char* p, const char* end);

}  // namespace EncodingDetection
