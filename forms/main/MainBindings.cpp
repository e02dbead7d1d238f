// Every menu item and toolbar button bound to its handler, in one table.
#include "forms/main/MainUnit.h"
#include "platform/Application.h"

#include <vector>

namespace {

struct Binding {
    QAction* Ui::TMAINFORM::*control;
    void (TMainForm::*handler)();
};

using M = Ui::TMAINFORM;
using F = TMainForm;

const std::vector<Binding> kBindings = {
    {&M::New1, &F::New1Click},           {&M::NewBtn, &F::New1Click},
    {&M::Open1, &F::Open1Click},         {&M::ToolButton2, &F::Open1Click},
    {&M::Save1, &F::OnSaveClick},        {&M::ToolButton3, &F::OnSaveClick},
    {&M::SaveAs1, &F::OnSaveAs},         {&M::Exit1, &F::Exit1Click},
    {&M::AboutMenu, &F::AboutMenuClick},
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
}
