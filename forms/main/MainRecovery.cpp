// The recovery journal of the main window's document: every change of the text goes to it,
// a normal end removes it, and the next start after an abnormal end offers the text back.
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"
#include "platform/shell/Caption.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalWriter.h"

#include <QTimer>

namespace {

// The caption as SetCaption was given it: Qt's title holds "[*]" doubled.
QString ShownCaption(const QWidget& window) {
    return window.windowTitle().replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}

QString RecoveryQuestion(const QString& title) {
    return QStringLiteral("Quillet did not close normally, and the unsaved text of ") + title +
           QStringLiteral(" was kept.\nBring it back?");
}

// The settings as a close query stores them, where no one may be there to see an error.
template <class F>
void StoreQuietly(F&& store) {
    try {
        store();
    } catch (const Exception&) {
        // The run is ending without a window to show the error in; the journal is safe.
    }
}

}  // namespace

void TMainForm::DocumentIsOnDisk() {
    journal_->Discard();
    RememberFileStamp();
}

recovery::DocumentInfo TMainForm::JournaledDocument() const {
    return {DocPath, DocTitle, ShownCaption(*this), DocEncoding, DocLineBreak};
}

void TMainForm::JournalEdit(qsizetype position, qsizetype removedLength,
                            const QByteArray& inserted) {
    keepJournal_ = false;
    sessionEnding_ = false;
    if (!journal_->Active()) {
        // The first change since the text matched its file: the journal starts from the text
        // as it now is, this change included (the editor reports each change as soon as it is
        // made), shared with the editor rather than copied.
        journal_->Begin(RichEdit->TextShared(), JournaledDocument());
        return;
    }
    journal_->Edit(position, removedLength, inserted);
    if (journal_->WantsCompaction() && !compactionDue_) {
        // Once the keystroke is done, from the editor's pieces as they then are.
        compactionDue_ = true;
        QTimer::singleShot(0, this, [this] {
            compactionDue_ = false;
            journal_->Compact(RichEdit->TextShared());
        });
    }
}

bool TMainForm::OfferRecoveredText() {
    auto left = recovery::FindLeftJournals(recovery::JournalFolder());
    for (const auto& journal : left) {
        const recovery::Replayed& content = journal->Content();
        const QString title =
            content.info.title.isEmpty() ? QStringLiteral("Noname.txt") : content.info.title;
        const int answer = MessageBox(this, RecoveryQuestion(title), QStringLiteral("Confirm"),
                                      MB_YESNO | MB_ICONQUESTION);
        // A run ended by a signal while the question was open answered nothing.
        if (Application->Terminated()) return false;
        if (answer == IDNO) {
            journal->Remove();
            continue;
        }
        if (answer != IDYES) return false;
        // As Open takes a document, in the encoding and breaks its file had, so that Save
        // writes them again.
        RichEdit->SetText(content.text);
        SetDocument(content.info.path, title, content.info.lineBreak, content.info.encoding);
        SetCaption(*this, content.info.caption.isEmpty() ? title : content.info.caption);
        DocModified = 1;
        // The text goes on in a journal of this copy's, which takes the old one's place.
        journal_->Begin(RichEdit->TextShared(), JournaledDocument(), journal->Path());
        // Held until then: the old journal is never free for another copy to offer.
        journal_->Flush();
        return true;
    }
    return false;
}

void TMainForm::OnTerminationSignal() {
    keepJournal_ = true;
    journal_->Flush();
    StoreQuietly([this] { SaveSettings(); });
    Application->EndRun();
}

bool TMainForm::OnLogOffQuery(bool mayInteract) {
    if (!mayInteract) {
        // No questions allowed: nothing is lost all the same, and the next start asks.
        keepJournal_ = true;
        sessionEnding_ = true;
        journal_->Flush();
        StoreQuietly([this] { SaveSettings(); });
        return true;
    }
    bool canClose = true;
    OnCloseQuery(canClose);
    if (!canClose) return false;
    // Agreed like a close: the text the user chose not to save goes with this run.
    keepJournal_ = false;
    sessionEnding_ = true;
    return true;
}
