// The Edit menu's clipboard commands and Undo, and what every change of the text marks: the
// document as modified, and Undo as possible.
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"

namespace {

void NoteEdit(TMainForm& form) {
    if (DocModified == 0) DocModified = 1;
    if (!form.UndoMenu->isEnabled() && form.RichEdit->CanUndo()) form.UndoMenu->setEnabled(true);
}

}  // namespace

void TMainForm::Cut1Click() { RichEdit->CutToClipboard(); }

void TMainForm::Copy1Click() { RichEdit->CopyToClipboard(); }

void TMainForm::Paste1Click() { RichEdit->PasteFromClipboard(); }

void TMainForm::SelectAllBtnClick() { RichEdit->SelectAll(); }

void TMainForm::UndoMenuClick() {
    // Disabled first: if more can be undone, the change that the undo makes enables it again.
    UndoMenu->setEnabled(false);
    RichEdit->Undo();
}

void TMainForm::OnKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Every key counts, whatever it is: it runs before the editor acts on it.
    (void)key;
    (void)shift;
    NoteEdit(*this);
}

void TMainForm::RichEditChange() { NoteEdit(*this); }
