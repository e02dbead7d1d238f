#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"

// The recovery journal's file: a header, then records. Each record is its kind, the length of
// its payload, the payload and a CRC-32 of kind and payload, so a record cut off by a crash or
// damaged on disk ends the journal where it starts; everything before it is still good.
//   'M' the document: its path, title and caption (three lengths and UTF-8 texts), then its
//       encoding, byte-order mark and line breaks (a byte each) and the odd last byte of a
//       UTF-16 file (a length and the bytes). A record that ends after the caption, as older
//       journals wrote it, means UTF-8 without a mark and LF breaks.
//   'S' a snapshot: the whole text, which the edits after it apply to
//   'E' an edit: position, removed length, then the inserted bytes
// The text is the editor's: code-page bytes with CR LF breaks, positions counting a break as
// two. A journal holds its own base text and so never depends on the document's file.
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

QByteArray JournalHeader();
QByteArray DocumentRecord(const DocumentInfo& info);
QByteArray SnapshotRecord(const QByteArray& text);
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
    qsizetype validBytes = 0;     // the length of the good part of the file
    qsizetype snapshotBytes = 0;  // the last snapshot's record
    qsizetype editBytes = 0;      // the records after it
    int edits = 0;
};

// Replays a journal's bytes. Empty when they hold no complete snapshot, the only case in which
// nothing can be brought back; an edit that does not fit the text ends the replay like a
// damaged record.
std::optional<Replayed> ReplayJournal(const QByteArray& bytes);

}  // namespace recovery
