#pragma once

#include <QtGlobal>

#include "platform/EncodingDetection.h"

// Valid UTF-8, the usual case, is checked a window of 64 bytes at a time by vector
// instructions, and counted by its bytes: in valid UTF-8 each byte from 0xC0 up starts a
// multi-byte character. Each window's bytes are checked against the three before them: three
// table lookups (by the high and low half of the byte before, and the high half of the byte
// itself) whose common bits name the fault of the pair, if any, and a check that a third or
// fourth byte of a sequence is a continuation. A check gives where the sequence by sequence
// scan is to go on: the start of a sequence, after the last valid window or before. (The
// "lookup" validation of Keiser and Lemire, "Validating UTF-8 In Less Than One Instruction Per
// Byte", 2021.)
namespace Utf8ValidWindows {

// Checks the windows from p on, as far as stop, and counts what the valid ones hold; returns
// where the sequence by sequence scan is to go on.
using ValidScan = const char* (*)(const char* p, const char* stop, TextEncoding::Utf8Scan& scan,
                                  qsizetype& high);

// The windowed check of valid stretches, or none for the plain scan.
ValidScan ValidScanOf(EncodingDetection::Utf8Check check);

}  // namespace Utf8ValidWindows
