#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "document/FileForm.h"
#include "platform/LineBreaks.h"
#include "platform/PagedText.h"
#include "platform/TextEncoding.h"

// Plain-text files, byte for byte. Text here is in the editor's buffer form for its encoding
// (see TextEncoding) with every line break as CR LF; a document file keeps its own encoding
// and style of break. The file name's extension
// plays no part. In every error message the path appears exactly as the caller passed it.

// The file's bytes, read under a shared advisory lock: other readers are welcome, a writer
// holding the file is not. Throws EFOpenError "Cannot open file %s" when the file cannot be
// opened, is no regular file, is larger than MaxDocumentBytes, is locked for writing, or a read
// fails part-way.
QByteArray ReadFileBytes(const QString& path);

// The largest document file the editor reads whole, in bytes: a sixteenth of this machine's
// memory, at least 64 MiB and at most 256 MiB, less under a limit on the process's address
// space. ReadFileBytes refuses a larger
// file; LoadDocumentFile reads it a page at a time as it is shown (PagedText).
qsizetype MaxDocumentBytes();

// A document as the editor holds it, and the encoding and style of break its file is
// written in.
struct DocumentText {
    QByteArray text;  // every break CR LF
    LineBreak lineBreak = LineBreak::Lf;
    TextEncoding::FileEncoding encoding;
    LinePoints lines;                  // the lines of `text`, for the editor's line index
    std::shared_ptr<PagedText> paged;  // in place of `text` for a file too large to hold
};

// A document file: its encoding, its bytes in the buffer form of it with the line breaks made
// CR LF, and its most frequent style of break. A file larger than MaxDocumentBytes is read in
// pages (`paged`), its encoding told from its first 16 MiB and its style of break from its
// first 32 MiB, which alone have been gone through when this returns (PagedText::Complete).
// Throws as ReadFileBytes does, but for the size.
DocumentText LoadDocumentFile(const QString& path);

// A document file as editor text alone.
QByteArray LoadTextFile(const QString& path);

// The about text: a document's text cut at its first NUL.
DocumentText LoadAboutText(const QString& path);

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

// Writes the editor's text with every break in the given style, in the given encoding, as
// SaveTextFile writes. A lone CR or LF in the text is a break too.
void SaveDocumentFile(const QString& path, const QByteArray& text, LineBreak lineBreak,
                      const TextEncoding::FileEncoding& encoding = {});
// The same for the text as the editor holds it, in pieces with every break CR LF, converted and
// written piece by piece (document/FileForm): no copy of the whole text is made. Any text
// still read in pages from the file is made independent of it before a save writes over that
// file in place.
void SaveDocumentFile(const QString& path, const TextSpans& text, LineBreak lineBreak,
                      const TextEncoding::FileEncoding& encoding = {});
