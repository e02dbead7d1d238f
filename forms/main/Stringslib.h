#pragma once

#include <QString>

#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"

// The current document and the bar flags, shared by the main window's handlers.
extern QString DocTitle;  // the file name without its folder; caption, save prompt, print title
extern QString DocPath;   // the file Save writes to; empty while the document has none
extern int DocModified;   // 1 while there are unsaved changes
extern LineBreak DocLineBreak;  // the breaks Save writes: the opened file's, LF for a new one
// The encoding Save writes: the opened file's, UTF-8 without a mark for a new one.
extern TextEncoding::FileEncoding DocEncoding;
extern bool ToolBarVisible;
extern bool StatusBarVisible;

// The path without its folder part: what follows the last '/'.
QString StripDirectory(const QString& path);
