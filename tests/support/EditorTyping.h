#pragma once

#include <QString>

class QWidget;
class TMainForm;

// Types text into the main window's editor with real key presses, as a user does, and
// marks the document modified as the editor's key-down handler does. Only while no
// key-down handler is bound is the mark set here.
void TypeIntoEditor(TMainForm& form, const QString& text);

// Types each character (a surrogate pair, an emoji, as one) as one key press carrying it, as a
// keyboard layout or a compose key gives it.
void TypeCharactersIntoEditor(TMainForm& form, const QString& text);

// The widget that receives the editor's key presses.
QWidget* EditorKeyTarget(TMainForm& form);
