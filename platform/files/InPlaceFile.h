#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/files/AtomicFile.h"

// Rewriting a file's content in place, for the files that a replacement beside them cannot
// stand in for: the same inode keeps its owner, group, mode, ACL, attributes and every hard
// link. Done safely:
//  1. the new size must fit: within the file-size limit, and the disk space reserved first,
//     so a full disk or a limit is met before any byte changes;
//  2. the old content is kept, with the file's path, under the kept-copy folder
//     ($XDG_CACHE_HOME/<application>/kept), written whole and flushed before the file is
//     touched;
//  3. the new content is written and flushed, and the kept copy deleted.
// On a write error the old content is written back from the kept copy. When the process dies
// part-way, the kept copy stays, and RestoreKeptCopies() at the next start puts it back.

// Rewrites the open regular file `fd` (open for reading and writing) with `content`; `path` is
// where it is, recorded with the kept copy. Done, or WriteFailed with the file as it was.
ReplaceResult RewriteInPlace(int fd, const QByteArray& path, const TContentSource& content);

// The folder of kept copies.
QString KeptCopyFolder();

// What became of one kept copy at RestoreKeptCopies().
struct TKeptCopy {
    QString Path;    // the file it was taken from
    bool Restored;   // its old content is back in it, and the kept copy is gone
    QString KeptAs;  // where the copy still is when it could not be put back
};

// Puts back the old content of every save that was cut short, and removes what such a save
// left in the kept-copy folder. A copy that a running save still holds is left alone, and so is
// one whose file is no longer where it was (it is reported with the copy's name).
std::vector<TKeptCopy> RestoreKeptCopies();
