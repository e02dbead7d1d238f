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
    {&Ui::TMAINFORM::Print1, &TMainForm::Print1Click},
    {&Ui::TMAINFORM::PrintBtn, &TMainForm::Print1Click},
    {&Ui::TMAINFORM::PrintSetup1, &TMainForm::PrintSetup1Click},
};

}  // namespace

void TMainForm::BindHandlers() {
    for (const Binding& b : kBindings) {
        QAction* control = this->*b.control;
        const auto handler = b.handler;
        connect(control, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
}
