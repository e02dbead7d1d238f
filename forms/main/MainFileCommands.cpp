// The file commands, the save prompt and the document they act on.
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "document/TextFile.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/files/FileNames.h"
#include "platform/shell/Application.h"
#include "platform/shell/Caption.h"

namespace {

const QString kNewTitle = QStringLiteral("Unknown.txt");

// The folder of the document, where the file dialogs start; empty when it has no file.
QString DocFolder() { return DocPath.isEmpty() ? QString() : QFileInfo(DocPath).absolutePath(); }

// The files of this computer that a drag brings.
QStringList LocalFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) files << LocalFileOfUrl(url);
    }
    return files;
}

// The editor's text in the pieces it holds, for a save that writes them without joining them.
TextSpans SpansOf(const TRichEdit& editor) {
    return [&editor](const TextSpanVisitor& visit) { editor.ForEachSpan(visit); };
}

}  // namespace

void TMainForm::SetDocument(const QString& path, const QString& title, LineBreak lineBreak,
                            const TextEncoding::FileEncoding& encoding) {
    DocPath = path;
    DocTitle = title;
    DocLineBreak = lineBreak;
    DocEncoding = encoding;
    RichEdit->SetEncoding(encoding.encoding);
    SetCaption(*this, title);
    DocModified = 0;
    DocumentIsOnDisk();
}

bool TMainForm::AskSaveChanges() {
    const QString text = QStringLiteral("Save Changes to:") + u'\n' + DocTitle + u'?';
    const int answer =
        MessageBox(this, text, QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer != IDYES) return true;
    SaveFile();
    // A save the user cancelled in the Save As dialog stops the command: the text that was
    // to be saved is not discarded.
    return DocModified == 0;
}

bool TMainForm::CanDiscardChanges() { return DocModified == 1 ? AskSaveChanges() : true; }

void TMainForm::SaveFile() {
    if (DocPath.isEmpty()) {
        SaveFileAs();
        return;
    }
    // The whole file first: the save writes it all, and may write over the file it comes from.
    RichEdit->FinishLoading();
    // A file read short stays whole unless the user says otherwise; No offers another file.
    if (!ConfirmSaveOverShortRead()) {
        SaveFileAs();
        return;
    }
    SaveDocumentFile(DocPath, SpansOf(*RichEdit), DocLineBreak, DocEncoding);
    DocumentIsOnDisk();
    DocModified = 0;
}

void TMainForm::SaveFileAs() {
    if (!DocPath.isEmpty()) {
        SaveDialog.FileName = DocTitle;
        SaveDialog.InitialDir = DocFolder();
    }
    if (!SaveDialog.Execute()) return;
    const QString path = SaveDialog.FileName;
    RichEdit->FinishLoading();
    SaveDocumentFile(path, SpansOf(*RichEdit), DocLineBreak, DocEncoding);
    SetDocument(path, StripDirectory(path), DocLineBreak, DocEncoding);
}

void TMainForm::New1Click() {
    if (!CanDiscardChanges()) return;
    RichEdit->Clear();
    SetDocument(QString(), kNewTitle, LineBreak::Lf, {});
}

void TMainForm::Open1Click() {
    if (!CanDiscardChanges()) return;
    if (!DocPath.isEmpty()) OpenText.InitialDir = DocFolder();
    if (!OpenText.Execute()) return;
    LoadDocument(OpenText.FileName);
}

void TMainForm::LoadDocument(const QString& path) {
    DocumentText document = LoadDocumentFile(path);
    // The encoding first, so that the new text's rows are counted once, for its own bytes.
    RichEdit->SetEncoding(document.encoding.encoding);
    ShowDocumentText(document);
    // Kept as given: a relative name is resolved against the current folder at each save.
    SetDocument(path, StripDirectory(path), document.lineBreak, document.encoding);
}

void TMainForm::ShowDocumentText(DocumentText& document) {
    if (document.paged)
        RichEdit->SetText(std::move(document.paged), std::move(document.lines));
    else
        RichEdit->SetText(document.text, std::move(document.lines));
}

void TMainForm::OpenDroppedFiles(const QStringList& files) {
    // One document at a time: the first file dropped.
    if (files.isEmpty() || !CanDiscardChanges()) return;
    LoadDocument(files.constFirst());
}

void TMainForm::DropFiles(const QStringList& files) {
    droppedFiles_ = files;
    dropTimer_->start();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(*event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    DropFiles(files);
}

void TMainForm::OnSaveClick() { SaveFile(); }

void TMainForm::OnSaveAs() { SaveFileAs(); }

void TMainForm::Exit1Click() {
    if (!CanDiscardChanges()) return;
    // The close query asks again if the document is still modified.
    close();
}
