#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/LineBreaks.h"
#include "platform/SharedText.h"
#include "platform/TextEncoding.h"

// The recovery journal's file: a header, then records. Each record is its kind, the length of
// its payload, the payload and a CRC-32 of kind and payload, so a record cut off by a crash or
// damaged on disk ends the journal where it starts; everything before it is still good.
//   'M' the document: its path, title and caption (three lengths and UTF-8 texts), then its
//       encoding, byte-order mark and line breaks (a byte each) and the odd last byte of a
//       UTF-16 file (a length and the bytes). A record that ends after the caption, as older
//       journals wrote it, means UTF-8 without a mark and LF breaks.
//   'S' a snapshot: the whole text, which the edits after it apply to
//   'F' the file the edits after it apply to, as the editor read it: its path (a length and the
//       name's bytes), then its size, modification time in nanoseconds, inode and device (8
//       bytes each). For a text too large to hold, which the editor reads from its file: the
//       journal then holds no copy of the text, and brings it back only from that very file.
//   'E' an edit: position, removed length, then the inserted bytes
// The text is the editor's: code-page bytes with CR LF breaks, positions counting a break as
// two. A journal with a snapshot holds its own base text and so never depends on the
// document's file.
namespace recovery {

inline constexpr std::string_view kJournalMagic = "QUILLETJ1\n";
inline constexpr auto kJournalMagicSize = static_cast<qsizetype>(kJournalMagic.size());

// What a journal says of its document.
struct DocumentInfo {
    QString path;
    QString title;
    QString caption;
    // What Save writes the text back in.
    TextEncoding::FileEncoding encoding;
    LineBreak lineBreak = LineBreak::Lf;
    bool operator==(const DocumentInfo&) const = default;
};

// The file a journal's edits apply to, and what tells its content is as the editor read it.
struct BaseFile {
    QString path;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const BaseFile&) const = default;
};

// One edit: at `position`, `removed` characters gave way to `inserted`.
struct TextEdit {
    qsizetype position = 0;
    qsizetype removed = 0;
    QByteArray inserted;
};

QByteArray JournalHeader();
QByteArray DocumentRecord(const DocumentInfo& info);
QByteArray SnapshotRecord(const QByteArray& text);
QByteArray BaseFileRecord(const BaseFile& file);
QByteArray EditRecord(qsizetype position, qsizetype removed, const QByteArray& inserted);
// The bytes a record takes beside its payload.
inline constexpr qsizetype kRecordOverhead = 1 + 8 + 4;

// A snapshot record made in parts, so that a large text goes to disk from where it lies,
// without a copy: Head(), then the text in any number of pieces, each passed to Add() as it
// is written, then Tail().
class SnapshotParts {
  public:
    explicit SnapshotParts(qsizetype textSize);
    QByteArray Head() const;
    void Add(const char* data, qsizetype size);
    QByteArray Tail() const;

  private:
    qsizetype size_;
    uint32_t crc_;
};

// A journal's content, rebuilt.
struct Replayed {
    DocumentInfo info;
    QByteArray text;
    // For a journal on a file: that file, and the edits to its text in order, not yet checked
    // against it (ReplayOnText does); `text` is then empty.
    std::optional<BaseFile> base;
    std::vector<TextEdit> baseEdits;
    qsizetype validBytes = 0;     // the length of the good part of the file
    qsizetype snapshotBytes = 0;  // the last snapshot's record
    qsizetype editBytes = 0;      // the records after it
    int edits = 0;
};

// Replays a journal's bytes. Empty when they hold no complete snapshot or file record, the only
// case in which nothing can be brought back; an edit that does not fit the text ends the
// replay like a damaged record.
std::optional<Replayed> ReplayJournal(const QByteArray& bytes);

// The edits of a journal on a file applied in order to the text read from it, as ranges of
// that text and of the inserted bytes: no copy of the text is made. The first edit that does
// not fit ends them, as in ReplayJournal; `applied` says how many did.
struct RebuiltText {
    SharedText text;
    qsizetype applied = 0;
};
RebuiltText ReplayOnText(SharedText base, const std::vector<TextEdit>& edits);

}  // namespace recovery
