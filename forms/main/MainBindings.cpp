// Every menu item and toolbar button bound to its handler, in one table.
#include "forms/main/MainUnit.h"
#include "platform/Application.h"

#include <vector>

namespace {

struct Binding {
    QAction* Ui::TMAINFORM::*control;
    void (TMainForm::*handler)();
};

const std::vector<Binding> kBindings = {
    {&Ui::TMAINFORM::Font, &TMainForm::FontClick},
    {&Ui::TMAINFORM::BackColor, &TMainForm::BackColorClick},
    {&Ui::TMAINFORM::ToolBarMenu, &TMainForm::ToolBarMenuClick},
    {&Ui::TMAINFORM::CloseToolBarBtn, &TMainForm::CloseToolBarBtnClick},
    {&Ui::TMAINFORM::StatusBarMenu, &TMainForm::StatusBarMenuClick},
    {&Ui::TMAINFORM::PrefsMenu, &TMainForm::PrefsMenuClick},
    {&Ui::TMAINFORM::PropertiesBtn, &TMainForm::PrefsMenuClick},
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
