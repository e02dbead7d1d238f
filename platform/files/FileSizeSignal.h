#pragma once

// A write beyond the process's file-size limit (ulimit -f) raises SIGXFSZ, which ends the
// process. Ignored, it makes the write fail with EFBIG instead, which a save reports like any
// other write error. Every writer of files calls this before it writes; it acts once.
void IgnoreFileSizeSignal();
