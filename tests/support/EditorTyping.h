#pragma once

#include <QString>

class QWidget;
class TMainForm;

// Types text into the main window's editor with real key presses, as a user does, and
// marks the document modified as the editor's key-down handler does. Only while no
// key-down handler is bound is the mark set here.
void TypeIntoEditor(TMainForm& form, const QString& text);

// The widget that receives the editor's key presses.
QWidget* EditorKeyTarget(TMainForm& form);
