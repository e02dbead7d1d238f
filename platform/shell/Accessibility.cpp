#include "platform/shell/Accessibility.h"

#include <QString>
#include <QWidget>

void SetAccessibleName(QWidget* control, const QString& name) {
    for (QWidget* w = control; w; w = w->focusProxy()) w->setAccessibleName(name);
}
