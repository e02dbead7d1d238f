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

}  // namespace EncodingDetection
