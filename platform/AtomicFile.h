#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's whole content at once: whatever happens to the process, the file holds its
// complete old content or the complete new one, and nothing is left beside it.
//
// The new content goes to a file without a name in the target's folder (O_TMPFILE), is flushed
// to disk, then gets a temporary name and is renamed over the target. Those last two steps run
// in a short-lived child process, so even a kill of the caller between them cannot leave the
// temporary name behind. An existing target's permissions are kept. The caller resolves
// symbolic links first: the path is replaced as it stands.
enum class ReplaceResult {
    Done,
    CannotCreate,  // nothing written: the folder is missing, read-only or not ours
    WriteFailed,   // the writing or flushing failed; the target is as it was
};

ReplaceResult ReplaceFileAtomically(const QString& path, const QByteArray& bytes);
