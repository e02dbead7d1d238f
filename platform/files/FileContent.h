#pragma once

#include <QByteArray>

#include "platform/files/AtomicFile.h"

// Giving an existing file a new content and changing nothing else about it: its owner, group,
// mode, ACL, extended attributes and hard links stay as they were.
//
// The replacement beside it (platform/files/AtomicFile) is taken when it can keep all that: the
// file has one link, its folder may be written, the user may rename over it (a sticky folder
// lets only the file's or the folder's owner do that) and may give the new file the old one's
// owner and group, and the new file takes every attribute. Otherwise the content is rewritten
// in place, with the old content kept until the new one is on disk (platform/files/InPlaceFile).
enum class SavePath { Replace, InPlace };

// The path the open file `fd` in the open folder `dir` would take.
SavePath ChooseSavePath(int dir, int fd);

struct TContentResult {
    ReplaceResult Result;
    SavePath Path;
};

// Replaces the content of the open regular file `fd`, named `name` in the open folder `dir`;
// `path` is its full path. CannotCreate when the name no longer names that file.
TContentResult ReplaceFileContent(int dir, const QByteArray& name, const QByteArray& path, int fd,
                                  const TContentSource& content);

// Writes `content` as the whole content of the file at `path`, creating it when it is missing.
// The path is resolved as platform/files/WriteTarget says, and the file found is opened without
// following links and held under an exclusive flock while it is written. CannotCreate, with
// nothing written, when a link on the way is refused, the folder is missing (or, for a new
// file, may not be written), the file is no regular file, has no write permission at all (for
// the superuser too) or may not be written by the user, or another program holds its lock;
// WriteFailed when a write fails after that, the old content kept byte for byte.
ReplaceResult WriteFileContent(const QByteArray& path, const TContentSource& content);
// The same for a content held whole.
inline ReplaceResult WriteFileContent(const QByteArray& path, const QByteArray& bytes) {
    return WriteFileContent(path, TBytesSource(bytes));
}

// Whether a file of `size` bytes at `path` fits within the file-size limit and the free space
// of its filesystem, as far as they can be learnt before writing.
bool RoomForFile(const QString& path, qint64 size);
