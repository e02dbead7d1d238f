#include "platform/shell/Caption.h"

#include <QWidget>

#include "platform/files/FileNames.h"

namespace {
const QString kPlaceholder = QStringLiteral("[*]");
const QString kEscapedPlaceholder = QStringLiteral("[*][*]");
}  // namespace

void SetCaption(QWidget& window, const QString& caption) {
    // Qt shows "[*][*]" as a literal "[*]"; a file name's stray bytes show as U+FFFD.
    QString title = ShowStrayBytes(caption);
    window.setWindowTitle(title.replace(kPlaceholder, kEscapedPlaceholder));
}
