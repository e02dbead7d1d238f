#include "platform/shell/BringToFront.h"

#include <QWidget>

void BringToFront(QWidget& window) {
    // A minimised window stays visible to Qt, so show() alone would leave it on the task bar.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
