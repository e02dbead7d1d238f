#pragma once

#include <functional>

// Runs body in a forked child whose files cannot grow beyond limitBytes (RLIMIT_FSIZE, with
// SIGXFSZ ignored, so a write past the limit fails with EFBIG as on a full disk). Returns
// the child's exit code: body's result, or 128 + the signal that ended it.
int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body);
