#pragma once

#include <QByteArray>
#include <QString>

// Plain-text files, byte for byte. Text here is 8-bit with every line break as CR LF, as the
// editor holds it. The file name's extension plays no part. In every error message the path
// appears exactly as the caller passed it.

// Every CR LF, lone CR and lone LF becomes one CR LF (so LF CR is two breaks). Every other
// byte, NUL included, is kept.
QByteArray NormalizeLineBreaks(const QByteArray& bytes);

// The file's bytes, read under a shared advisory lock: other readers are welcome, a writer
// holding the file is not. Throws EFOpenError "Cannot open file %s" when the file cannot be
// opened, is no regular file, is larger than MaxDocumentBytes, is locked for writing, or a read
// fails part-way.
QByteArray ReadFileBytes(const QString& path);

// The largest document file the editor takes, in bytes: it holds about eight bytes of memory
// for each byte of text, so a file that would need more than half of this machine's memory is
// refused before it is read.
qsizetype MaxDocumentBytes();

// A document file as editor text: its bytes with the line breaks normalised.
QByteArray LoadTextFile(const QString& path);

// The about text: a document's text cut at its first NUL.
QByteArray LoadAboutText(const QString& path);

// Writes the text exactly as given: nothing before it, nothing after it. Only the content
// changes: owner, group, mode, ACL, extended attributes and hard links stay as they were, and
// a failed save leaves the old content byte for byte (platform/files/FileContent). A symbolic
// link is written through to the file it names, except where the kernel's protected-symlinks
// rule would refuse it (platform/files/WriteTarget).
// Throws EFCreateError "Cannot create file %s" before anything is written when the target is
// read-only or no regular file, its folder is missing or may not be written for a new file,
// a link on the way is refused, or another program holds it; EOutOfResources "Failed to Save
// Stream" for any write error after that, a file-size limit included.
void SaveTextFile(const QString& path, const QByteArray& text);
