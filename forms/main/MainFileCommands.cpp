// The file commands, the save prompt and the document they act on.
#include "document/TextFile.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/shell/Caption.h"

namespace {

const QString kNewTitle = QStringLiteral("Unknown.txt");

}  // namespace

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
    SaveDocumentFile(DocPath, RichEdit->Text(), DocLineBreak, DocEncoding);
    DocModified = 0;
}

void TMainForm::SaveFileAs() {
    if (!DocPath.isEmpty()) SaveDialog.FileName = DocTitle;
    if (!SaveDialog.Execute()) return;
    const QString path = SaveDialog.FileName;
    SaveDocumentFile(path, RichEdit->Text(), DocLineBreak, DocEncoding);
    DocPath = path;
    DocTitle = StripDirectory(path);
    SetCaption(*this, DocTitle);
    DocModified = 0;
}

void TMainForm::New1Click() {
    if (!CanDiscardChanges()) return;
    RichEdit->Clear();
    DocLineBreak = LineBreak::Lf;
    DocEncoding = {};
    RichEdit->SetEncoding(DocEncoding.encoding);
    DocTitle = kNewTitle;
    SetCaption(*this, DocTitle);
    DocPath.clear();
    DocModified = 0;
}

void TMainForm::Open1Click() {
    if (!CanDiscardChanges()) return;
    if (!OpenText.Execute()) return;
    const QString path = OpenText.FileName;
    const DocumentText document = LoadDocumentFile(path);
    RichEdit->SetEncoding(document.encoding.encoding);
    RichEdit->SetText(document.text);
    DocLineBreak = document.lineBreak;
    DocEncoding = document.encoding;
    DocModified = 0;
    DocTitle = StripDirectory(path);
    DocPath = path;
    SetCaption(*this, DocTitle);
}

void TMainForm::OnSaveClick() { SaveFile(); }

void TMainForm::OnSaveAs() { SaveFileAs(); }

void TMainForm::Exit1Click() {
    if (!CanDiscardChanges()) return;
    // The close query asks again if the document is still modified.
    close();
}
