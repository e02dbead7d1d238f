#include "platform/dialogs/Dialogs.h"

#include <QStringList>

#include "platform/dialogs/ModalSeam.h"
#include "platform/files/FileNames.h"

namespace {

// A file dialog shows the names it starts with as they read, a stray byte of a name as U+FFFD,
// and the name chosen is matched back to the file on disk that shows so: a document whose name
// is not valid UTF-8 is saved again to its own file.
template <class Dialog>
bool ExecuteFileDialog(Dialog& dialog) {
    const QString fileName = dialog.FileName;
    const QString initialDir = dialog.InitialDir;
    dialog.FileName = ShowStrayBytes(fileName);
    dialog.InitialDir = ShowStrayBytes(initialDir);
    const bool accepted = ModalSeam().Execute(dialog);
    dialog.InitialDir = initialDir;
    dialog.FileName = accepted ? FindShownFile(dialog.FileName) : fileName;
    return accepted;
}

}  // namespace

bool TOpenDialog::Execute() { return ExecuteFileDialog(*this); }
bool TSaveDialog::Execute() { return ExecuteFileDialog(*this); }
bool TFontDialog::Execute() {
    if (!ModalSeam().Execute(*this)) return false;
    Font.Name.truncate(kMaxFaceName);
    return true;
}
bool TColorDialog::Execute() { return ModalSeam().Execute(*this); }

QStringList FilterToNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}
