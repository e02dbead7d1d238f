#pragma once

#include <QtGlobal>

// The benchmark process's own memory, as /proc/self/status tells it.

// A field of the status, such as "VmRSS" (the resident set) or "VmHWM" (its peak since the
// peak was last reset), in bytes; 0 when the field is missing.
qint64 StatusBytes(const char* field);

// Lets the peak start again from the present resident set.
void ResetPeakMemory();
