#pragma once

class QString;
class QWidget;

// Names a control for assistive technology (a screen reader announces this name). A compound
// control that hands its focus to an inner widget gets the name on that widget too, since
// the focused widget is the one that is announced.
void SetAccessibleName(QWidget* control, const QString& name);
