#pragma once

#include <QString>
#include <optional>

#include "recovery/JournalFormat.h"

namespace recovery {

// The file at `path` as it is now, to base a journal on or to check one's base against; empty
// when there is none, or no regular file. The path is kept as given.
std::optional<BaseFile> BaseFileOf(const QString& path);

}  // namespace recovery
