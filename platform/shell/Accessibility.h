#pragma once

class QString;
class QWidget;

// Names a control for assistive technology (a screen reader announces this name). A compound
// control that hands its focus to an inner widget gets the name on that widget too, since
// the focused widget is the one that is announced.
void SetAccessibleName(QWidget* control, const QString& name);

// A compound control's outer widget, which hands its focus to an inner one: only the inner
// widget reports the focus, so that one object has it at a time. Call before anything asks
// for the control's accessible interface.
void ReportFocusAtProxyOnly(QWidget* control);

// What this editor tells assistive technology beyond Qt's defaults: menu items with key
// bindings as the menus take them, toolbar separators as separators. Installed once.
void InstallAccessibleFactories();
