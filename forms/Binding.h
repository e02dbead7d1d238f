#pragma once

#include <QAbstractButton>
#include <QAction>
#include <array>
#include <cstddef>

#include "platform/shell/Application.h"

// How a form's buttons and menu items reach its handlers. Every handler runs as a dispatch
// boundary (Guarded): an error ends the handler and is shown, and the form goes on.

// A handler of `form`, ready to be called by a signal or an event of a component.
template <class Form>
auto GuardedHandler(Form* form, void (Form::*handler)()) {
    return [form, handler] { Guarded([form, handler] { (form->*handler)(); }); };
}

// Choosing the menu item or toolbar button runs the handler.
template <class Form>
void Bind(QAction* item, Form* form, void (Form::*handler)()) {
    QObject::connect(item, &QAction::triggered, form, GuardedHandler(form, handler));
}

// Clicking the button runs the handler.
template <class Form>
void Bind(QAbstractButton* button, Form* form, void (Form::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, form, GuardedHandler(form, handler));
}

// One row of a form's binding table: a component and the handler it runs.
template <class Form, class Control>
struct TBinding {
    Control* Form::*control;
    void (Form::*handler)();
};

template <class Form, class Control, std::size_t N>
void BindHandlers(Form* form, const std::array<TBinding<Form, Control>, N>& table) {
    for (const TBinding<Form, Control>& row : table) Bind(form->*row.control, form, row.handler);
}
