#include "platform/shell/Caption.h"

#include <QWidget>

namespace {
const QString kPlaceholder = QStringLiteral("[*]");
const QString kEscapedPlaceholder = QStringLiteral("[*][*]");
}  // namespace

void SetCaption(QWidget& window, const QString& caption) {
    // Qt shows "[*][*]" as a literal "[*]".
    QString title = caption;
    window.setWindowTitle(title.replace(kPlaceholder, kEscapedPlaceholder));
}
