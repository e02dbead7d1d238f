#pragma once

#include <QByteArray>
#include <QString>

#include "platform/files/ContentSource.h"

// Replacing a file's whole content at once: whatever happens to the process, the file holds its
// complete old content or the complete new one, and nothing is left beside it.
//
// The new content goes to a file without a name in the target's folder (O_TMPFILE) and is
// flushed to disk; committing gives it a temporary name and renames it over the target. Those
// two steps run in a short-lived child process, so even a kill of the caller between them
// cannot leave the temporary name behind. The temporary name is short and starts with the
// application's name, so a target of any allowed length can be replaced.
// The caller resolves symbolic links first: the name is replaced as it stands.
enum class ReplaceResult {
    Done,
    CannotCreate,  // nothing written: the folder is missing, read-only or not ours
    WriteFailed,   // the writing, flushing or renaming failed; the target is as it was
    CannotKeep,    // the new file could not take every right of the old one; nothing replaced
};

// A new content written and flushed beside its target, not yet in its place. Dropped without
// Commit, it vanishes and the target stays as it was.
class TReplacement {
  public:
    // Beside `name` in the open folder `dir`, taking every right of the open file `model`
    // (owner, group, mode, extended attributes and ACL): Prepared() is CannotKeep when one of
    // them cannot be given to the new file. A `model` of -1 makes a new file, with the rights
    // any new file of the user gets.
    TReplacement(int dir, QByteArray name, const TContentSource& content, int model);
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // Done when the content is ready to take the target's place.
    ReplaceResult Prepared() const { return prepared_; }
    // Puts it in the target's place; once only.
    ReplaceResult Commit();

  private:
    void Prepare(const TContentSource& content, int model);

    int dir_ = -1;
    int file_ = -1;
    QByteArray name_;
    QByteArray namedTemporary_;  // only where the filesystem has no unnamed files
    ReplaceResult prepared_ = ReplaceResult::CannotCreate;
};
