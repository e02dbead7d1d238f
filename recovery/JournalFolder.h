#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "recovery/JournalFormat.h"

// Where the recovery journals live, and finding the ones that copies of the editor left behind.
namespace recovery {

// $XDG_STATE_HOME/quillet, or ~/.local/state/quillet when the variable is unset or not absolute.
QString JournalFolder();
// Creates the folder (and its parents) readable by its owner only, and makes it so if it
// already exists. False when it cannot be made.
bool EnsureJournalFolder(const QString& folder);

QString JournalSuffix();  // ".journal"
QString TempSuffix();     // ".tmp", after the journal's name while it is being written
QString KeptSuffix();     // ".kept", after the name of a journal that cannot be brought back

// A journal that no running copy holds. It stays locked, so no other copy offers it, until it
// is removed, taken over by a new journal (JournalWriter::Begin with its path) or dropped.
class LeftJournal {
  public:
    LeftJournal(QString path, int fd, Replayed content);
    ~LeftJournal();
    LeftJournal(const LeftJournal&) = delete;
    LeftJournal& operator=(const LeftJournal&) = delete;

    const QString& Path() const { return path_; }
    const Replayed& Content() const { return content_; }
    void Remove();
    // Renames the journal aside, where no copy offers it again but it is not lost, and gives
    // its new path (its old one if it cannot be renamed).
    QString KeepAside();

  private:
    QString path_;
    int fd_;
    Replayed content_;
};

// The journals in the folder that no running copy holds, the most recently written first.
// Those that hold nothing to bring back are removed on the way, and so are unfinished ones
// that no copy is writing.
std::vector<std::unique_ptr<LeftJournal>> FindLeftJournals(const QString& folder);

}  // namespace recovery
