#include "platform/editor/textedit/OfferedText.h"

#include <QGuiApplication>
#include <QMimeData>

namespace textedit {

QByteArray OfferedUtf8(QClipboard::Mode mode) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode);
    const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
    if (!mime || !mime->hasFormat(utf8Text)) return {};
    return mime->data(utf8Text);
}

}  // namespace textedit
