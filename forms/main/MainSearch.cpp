// Find and Replace: opening the two dialogs, and what their buttons do to the editor's text.
#include <QMenuBar>
#include <limits>

#include "forms/main/MainUnit.h"
#include "platform/dialogs/MessageBox.h"

namespace {

// The editor's Left and Top: its place in the window's client area, which begins below the
// menu bar.
QPoint EditorLeftTop(const TMainForm& form) {
    const QPoint inWindow = form.RichEdit->mapTo(&form, QPoint(0, 0));
    const QWidget* menu = form.menuWidget();
    const bool menuInWindow = menu && menu->isVisible() && !form.Menu->isNativeMenuBar();
    return inWindow - QPoint(0, menuInWindow ? menu->geometry().bottom() + 1 : 0);
}

TSearchTypes SearchTypesOf(const TFindDialog& dialog) {
    TSearchTypes types = 0;
    if (dialog.Options & frWholeWord) types |= stWholeWord;
    if (dialog.Options & frMatchCase) types |= stMatchCase;
    return types;
}

// Find Next starts after the selection, or at the start of the text when nothing is selected.
qsizetype SearchStart(const TRichEdit& editor) {
    return editor.SelLength() != 0 ? editor.SelStart() + editor.SelLength() : 0;
}

// Selects the first match from `start` to the end of the text; false when there is none.
bool SelectNextMatch(TRichEdit& editor, const TFindDialog& dialog, qsizetype start) {
    // A folded match can be longer or shorter than the find text (k finds the Kelvin sign).
    qsizetype foundLength = 0;
    // To the end, without asking for its length: a match in the part of a large file read so
    // far is found without waiting for the rest.
    const qsizetype found =
        editor.FindText(dialog.FindText, start, std::numeric_limits<qsizetype>::max() - start,
                        SearchTypesOf(dialog), &foundLength);
    if (found < 0) return false;
    editor.SetFocus();
    editor.SetSelStart(found);
    editor.SetSelLength(foundLength);
    return true;
}

void ReportNotFound(TMainForm& form, const TFindDialog& dialog) {
    MessageBox(&form,
               QStringLiteral("Finished searching the document for: '") + dialog.FindText +
                   QStringLiteral("'."),
               QStringLiteral("Finished Searching"), MB_OK | MB_ICONINFORMATION);
}

void FindNext(TMainForm& form, const TFindDialog& dialog) {
    TRichEdit& editor = *form.RichEdit;
    if (!SelectNextMatch(editor, dialog, SearchStart(editor))) ReportNotFound(form, dialog);
}

// True when the selection is exactly one match of the dialog's find text.
bool SelectionIsMatch(const TRichEdit& editor, const TFindDialog& dialog) {
    const qsizetype start = editor.SelStart();
    const qsizetype length = editor.SelLength();
    qsizetype foundLength = 0;
    return editor.FindText(dialog.FindText, start, length, SearchTypesOf(dialog), &foundLength) ==
               start &&
           foundLength == length;
}

}  // namespace

void TMainForm::Find1Click() {
    FindDialog.SetPosition(EditorLeftTop(*this) + QPoint(100, 100));
    FindDialog.Execute();
}

void TMainForm::Replace1Click() {
    ReplaceDialog.SetPosition(EditorLeftTop(*this) + QPoint(150, 150));
    ReplaceDialog.Execute();
}

void TMainForm::OnFindCommand() { FindNext(*this, FindDialog); }

void TMainForm::OnFindReplace() { FindNext(*this, ReplaceDialog); }

void TMainForm::OnReplaceCommand() {
    const TReplaceDialog& d = ReplaceDialog;
    if (d.Options & frReplaceAll) {
        if (RichEdit->ReplaceAll(d.FindText, d.ReplaceText, SearchTypesOf(d)) == 0) {
            MessageBeep(MB_OK);
        }
        return;
    }
    if (!(d.Options & frReplace)) return;
    // A selected match is replaced; then, as Find Next does, the next match is selected.
    const bool replaced = SelectionIsMatch(*RichEdit, d);
    if (replaced) RichEdit->SetSelText(d.ReplaceText);
    const qsizetype start = replaced ? RichEdit->SelStart() : SearchStart(*RichEdit);
    if (SelectNextMatch(*RichEdit, d, start)) return;
    if (replaced) {
        ReportNotFound(*this, d);
    } else {
        MessageBeep(MB_OK);
    }
}
