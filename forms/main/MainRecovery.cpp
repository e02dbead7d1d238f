// The recovery journal of the main window's document: every change of the text goes to it,
// a normal end removes it, and the next start after an abnormal end offers the text back.
#include "document/TextFile.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/TextRules.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Application.h"
#include "platform/shell/Caption.h"
#include "recovery/BaseFile.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalWriter.h"

#include <QTimer>
#include <optional>
#include <utility>

namespace {

// The caption as SetCaption was given it: Qt's title holds "[*]" doubled.
QString ShownCaption(const QWidget& window) {
    return window.windowTitle().replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}

QString RecoveryQuestion(const QString& title) {
    return QStringLiteral("Quillet did not close normally, and the unsaved text of ") + title +
           QStringLiteral(" was kept.\nBring it back?");
}

QString BaseGoneReport(const QString& title, const QString& path, const QString& kept) {
    return QStringLiteral("Quillet did not close normally, and the unsaved changes to ") + title +
           QStringLiteral(
               " were kept, but the text they were made to is no longer there: the file\n") +
           path +
           QStringLiteral(
               "\nhas been changed or removed since. The changes were not applied; they have been "
               "kept as\n") +
           kept;
}

// The file's text as Open reads it, when the file is still the one the journal's edits were
// made to; empty otherwise, so that no edit is ever applied to another text.
std::optional<DocumentText> LoadBaseFile(const recovery::BaseFile& base) {
    if (recovery::BaseFileOf(base.path) != base) return std::nullopt;
    try {
        DocumentText document = LoadDocumentFile(base.path);
        // Changed while it was being read: what was read may not be the text either.
        if (recovery::BaseFileOf(base.path) != base) return std::nullopt;
        return document;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Applies the edits, which the journal holds already and so are not reported to it, as the
// editor's own; the first one the editor cannot take exactly ends them. Returns how many went in.
qsizetype ApplyRecoveredEdits(TRichEdit& edit, const std::vector<recovery::TextEdit>& edits,
                              qsizetype count) {
    const auto onEdit = std::exchange(edit.OnEdit, nullptr);
    const TextEncoding::Encoding encoding = edit.Encoding();
    qsizetype applied = 0;
    for (; applied < count; ++applied) {
        const recovery::TextEdit& e = edits[static_cast<size_t>(applied)];
        const QString inserted = TextRules::ForDisplay(e.inserted, encoding);
        if (TextRules::FromOutside(inserted, encoding) != e.inserted) break;
        edit.SetSelStart(e.position);
        edit.SetSelLength(e.removed);
        if (edit.SelStart() != e.position || edit.SelLength() != e.removed) break;
        edit.SetSelText(inserted);
    }
    edit.OnEdit = onEdit;
    return applied;
}

// Asks whether to bring back the journal's text; for a journal on a file, first sees that the
// file is still the one the edits were made to, and on Yes reads it into `baseText`. IDYES to
// bring the text back, IDNO to go on to the next journal (this one removed, or kept aside when
// its file is no longer there), anything else to stop.
int AskToBringBack(QWidget* window, recovery::LeftJournal& journal, const QString& title,
                   std::optional<DocumentText>& baseText) {
    const recovery::Replayed& content = journal.Content();
    // Edits of a text that is no longer there are not applied, and not lost either.
    const auto refuse = [&] {
        const QString kept = journal.KeepAside();
        MessageBox(window, BaseGoneReport(title, content.base->path, kept), Application->Title(),
                   MB_OK | MB_ICONWARNING);
        return Application->Terminated() ? IDCANCEL : IDNO;
    };
    if (content.base && recovery::BaseFileOf(content.base->path) != *content.base) return refuse();
    const int answer = MessageBox(window, RecoveryQuestion(title), QStringLiteral("Confirm"),
                                  MB_YESNO | MB_ICONQUESTION);
    // A run ended by a signal while the question was open answered nothing.
    if (Application->Terminated()) return IDCANCEL;
    if (answer == IDNO) {
        journal.Remove();
        return IDNO;
    }
    if (answer != IDYES || !content.base) return answer;
    baseText = LoadBaseFile(*content.base);
    return baseText ? IDYES : refuse();
}

// The file's text shown as Open shows it, then the journal's edits of it that fit it: the
// edits that went in.
std::vector<recovery::TextEdit> ShowEditedFile(TMainForm& form, DocumentText& text,
                                               const std::vector<recovery::TextEdit>& edits) {
    form.RichEdit->SetEncoding(text.encoding.encoding);
    form.ShowDocumentText(text);
    // Checked against the text as ranges of it first, so that none goes in that does not fit.
    const qsizetype fit = recovery::ReplayOnText(form.RichEdit->TextShared(), edits).applied;
    const qsizetype applied = ApplyRecoveredEdits(*form.RichEdit, edits, fit);
    return {edits.begin(), edits.begin() + static_cast<std::ptrdiff_t>(applied)};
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
    readShort_ = false;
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
        // A text read from its file in pages is too large to copy: while the file is as it was
        // when the text matched it, the journal names the file and starts with this change.
        const std::optional<recovery::BaseFile> base =
            RichEdit->Paged() && fileStamp_.exists ? recovery::BaseFileOf(DocPath) : std::nullopt;
        if (base && base->size == fileStamp_.size && base->mtimeNs == fileStamp_.mtimeNs &&
            base->inode == fileStamp_.inode && base->device == fileStamp_.device) {
            journal_->BeginOnFile(*base, JournaledDocument(),
                                  {{position, removedLength, inserted}});
            return;
        }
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
        std::optional<DocumentText> baseText;
        const int answer = AskToBringBack(this, *journal, title, baseText);
        if (answer == IDNO) continue;
        if (answer != IDYES) return false;
        std::vector<recovery::TextEdit> edits;
        if (baseText)
            edits = ShowEditedFile(*this, *baseText, content.baseEdits);
        else
            RichEdit->SetText(content.text);
        // As Open takes a document, in the encoding and breaks its file had, so that Save
        // writes them again.
        SetDocument(content.info.path, title, content.info.lineBreak, content.info.encoding);
        SetCaption(*this, content.info.caption.isEmpty() ? title : content.info.caption);
        DocModified = 1;
        // The text goes on in a journal of this copy's, which takes the old one's place.
        if (content.base)
            journal_->BeginOnFile(*content.base, JournaledDocument(), std::move(edits),
                                  journal->Path());
        else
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
