// A document whose file another program changed: when the window becomes active, the editor
// says so and offers to read the file again.
#include <sys/stat.h>

#include <QEvent>
#include <QLabel>

#include "document/TextFile.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileNames.h"
#include "platform/shell/Application.h"

// An empty path and any failure of stat, not just a missing file, return the stamp with nothing
// filled in. stat follows symbolic links, so the stamp is that of the target.
TMainForm::FileStamp TMainForm::StampOf(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // Seconds are widened to 64 bits before the multiplication; 5 s and 20 ns give 5000000020.
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    // With the device, tells a file that was renamed into place from the one it replaced, even if
    // size and modification time agree.
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

// Needed after the editor's own write too, or CheckFileChangedOnDisk would take that write for
// another program's.
void TMainForm::RememberFileStamp() { fileStamp_ = StampOf(DocPath); }

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event comes when the window loses activation as well; only gaining it leads to a check.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { CheckFileChangedOnDisk(); });
}

void TMainForm::ReportSourceShortened() {
    MessageBox(this,
               DocPath + QStringLiteral(
                             "\nhas been shortened by another program while it was open. What the "
                             "file no longer holds shows as NUL characters; the rest of the text "
                             "and your changes are kept."),
               Application->Title(), MB_OK | MB_ICONWARNING);
}

void TMainForm::ReportReadFailed() {
    // Set before the message is shown, so that ConfirmSaveOverShortRead asks from then on.
    readShort_ = true;
    MessageBox(this,
               DocPath + QStringLiteral("\ncould not be read in full. What could not be read is "
                                        "missing from the text or shows as NUL characters. Save "
                                        "asks before it writes the text over the file."),
               Application->Title(), MB_OK | MB_ICONWARNING);
}

// True means the save may go ahead. No is the default button, so pressing Enter does not overwrite
// the file.
bool TMainForm::ConfirmSaveOverShortRead() {
    if (!readShort_) return true;
    const int answer = MessageBox(
        this,
        DocPath + QStringLiteral("\ncould not be read in full. Saving over it writes only the "
                                 "text that was read, and the rest of the file is lost.\nSave "
                                 "over it anyway?"),
        QStringLiteral("Confirm"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return answer == IDYES;
}

void TMainForm::ShowLoadProgress(qint64 done, qint64 total) {
    if (done >= total) {
        loadProgress_->hide();
        return;
    }
    // Multiplied first because the division drops fractions: 50 of 200 gives 25, while 50 / 200
    // alone would be 0.
    const qint64 percent = total > 0 ? done * 100 / total : 0;
    loadProgress_->setText(QStringLiteral("Reading the file: %1%").arg(percent));
    loadProgress_->show();
    // At once: a command waiting for the whole file holds the event loop meanwhile.
    loadProgress_->repaint();
}

void TMainForm::CheckFileChangedOnDisk() {
    if (askingAboutFile_ || DocPath.isEmpty() || !fileStamp_.exists) return;
    const FileStamp now = StampOf(DocPath);
    // A file that is gone is written again by the next Save; there is nothing to read.
    if (!now.exists || now == fileStamp_) return;
    // Asked once for each change: No keeps the editor's text until the file changes again.
    fileStamp_ = now;
    // Closing the message box activates the window again, which leads back here; the flag stops a
    // second question while the first is open.
    askingAboutFile_ = true;
    const int answer = MessageBox(
        this,
        DocPath + QStringLiteral("\nhas been changed by another program.\nRead it again?") +
            (DocModified == 1 ? QStringLiteral(" Your changes in the editor will be lost.")
                              : QString()),
        QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    askingAboutFile_ = false;
    if (answer != IDYES) return;
    // Read before anything is replaced: if loading throws, the editor's text and DocModified stay
    // as they were, and Guarded in changeEvent shows the error.
    DocumentText document = LoadDocumentFile(DocPath);
    ShowDocumentText(document);
    DocModified = 0;
    DocumentIsOnDisk();
}
