/*
 * Gives the shared document state and bar flags their starting values.
 */
#include "forms/main/Stringslib.h"

QString DocTitle;
QString DocPath;
int DocModified = 0;
LineBreak DocLineBreak = LineBreak::Lf;
TextEncoding::FileEncoding DocEncoding;
bool ToolBarVisible = true;
bool StatusBarVisible = true;

QString StripDirectory(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a '/' the path is already a bare name; "/a/" gives an empty one.
    return slash < 0 ? path : path.mid(slash + 1);
}
