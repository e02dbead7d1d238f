#pragma once

#include <QString>

class QWidget;

// A window's caption, shown exactly as given, but for the stray bytes of a file name (shown as
// U+FFFD, platform/files/FileNames). Qt takes "[*]" in a window title for the place
// of its unsaved-changes mark and leaves it out of what the window system shows, so a file
// named "notes[*].txt" would be captioned "notes.txt": the caption is escaped for Qt here.
void SetCaption(QWidget& window, const QString& caption);
