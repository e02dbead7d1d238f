#include "platform/editor/textedit/OfferedText.h"

#include <QGuiApplication>
#include <QMimeData>

#include "platform/editor/textedit/X11Selection.h"

namespace textedit {

std::optional<QByteArray> OfferedUtf8(QClipboard::Mode mode) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode);
    const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
    if (!mime) return std::nullopt;
    if (mime->hasFormat(utf8Text)) {
        if (std::optional<QByteArray> bytes = X11Utf8Selection(mode, "text/plain;charset=utf-8"))
            return bytes;
        return mime->data(utf8Text);
    }
    if (!mime->hasFormat(QStringLiteral("text/plain"))) return std::nullopt;
    return X11Utf8Selection(mode, "UTF8_STRING");
}

}  // namespace textedit
