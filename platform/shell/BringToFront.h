#pragma once

class QWidget;

// Shows a top-level window, restored when the user had minimised it, in front of the others
// and active: what a command that opens a window that is already open does.
void BringToFront(QWidget& window);
