// Every menu item and toolbar button bound to its handler, in one table.
#include "forms/main/MainUnit.h"
#include "platform/shell/Application.h"

#include <vector>

namespace {

struct Binding {
    QAction* Ui::TMAINFORM::*control;
    void (TMainForm::*handler)();
};

using M = Ui::TMAINFORM;
using F = TMainForm;

const std::vector<Binding> kBindings = {
    {&M::New1, &F::New1Click},
    {&M::NewBtn, &F::New1Click},
    {&M::Open1, &F::Open1Click},
    {&M::ToolButton2, &F::Open1Click},
    {&M::Save1, &F::OnSaveClick},
    {&M::ToolButton3, &F::OnSaveClick},
    {&M::SaveAs1, &F::OnSaveAs},
    {&M::Exit1, &F::Exit1Click},
    {&M::AboutMenu, &F::AboutMenuClick},
    {&M::Print1, &F::Print1Click},
    {&M::PrintBtn, &F::Print1Click},
    {&M::PrintSetup1, &F::PrintSetup1Click},
    {&M::UndoMenu, &F::UndoMenuClick},
    {&M::SelectAllBtn, &F::SelectAllBtnClick},
    {&M::Cut1, &F::Cut1Click},
    {&M::CutBtn, &F::Cut1Click},
    {&M::Copy1, &F::Copy1Click},
    {&M::CopyBtn, &F::Copy1Click},
    {&M::Paste1, &F::Paste1Click},
    {&M::PasteBtn, &F::Paste1Click},
    {&M::Find1, &F::Find1Click},
    {&M::Replace1, &F::Replace1Click},
    {&M::Font, &F::FontClick},
    {&M::BackColor, &F::BackColorClick},
    {&M::ToolBarMenu, &F::ToolBarMenuClick},
    {&M::CloseToolBarBtn, &F::CloseToolBarBtnClick},
    {&M::StatusBarMenu, &F::StatusBarMenuClick},
    {&M::PrefsMenu, &F::PrefsMenuClick},
    {&M::PropertiesBtn, &F::PrefsMenuClick},
};

}  // namespace

void TMainForm::BindHandlers() {
    for (const Binding& b : kBindings) {
        QAction* control = this->*b.control;
        const auto handler = b.handler;
        connect(control, &QAction::triggered, this, [this, control, handler] {
            // A check mark changes only through its handler, which decides on the mark as it
            // was: undo the one Qt has just toggled.
            if (control->isCheckable()) control->setChecked(!control->isChecked());
            Guarded([this, handler] { (this->*handler)(); });
        });
    }
    // The events of the editor and of the two search dialogs.
    const auto guarded = [this](void (TMainForm::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    RichEdit->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        Guarded([this, key, shift] { OnKeyDown(key, shift); });
    };
    RichEdit->OnChange = guarded(&F::RichEditChange);
    RichEdit->OnEdit = [this](int position, int removedLength, const QByteArray& inserted) {
        JournalEdit(position, removedLength, inserted);
    };
    // The ends of a run that come from outside: a signal, the session's log-off query.
    Application->OnTerminationSignal = [this] { OnTerminationSignal(); };
    Application->OnLogOffQuery = [this](bool mayInteract) { return OnLogOffQuery(mayInteract); };
    FindDialog.OnFind = guarded(&F::OnFindCommand);
    ReplaceDialog.OnFind = guarded(&F::OnFindReplace);
    ReplaceDialog.OnReplace = guarded(&F::OnReplaceCommand);
}
