/*
 * Fetches clipboard or selection text as bytes in the buffer's form, trying UTF-8 plain text first
 * and UTF8_STRING when text/plain is offered without it. The result is text, empty bytes, or
 * nullopt when neither way gave an answer. A refusal of the first target falls back to the data Qt
 * gives.
 */
#include "platform/editor/textedit/OfferedText.h"

#include <QGuiApplication>
#include <QMimeData>

#include "platform/TextRules.h"
#include "platform/editor/textedit/X11Selection.h"

namespace textedit {

namespace {

// The target asked for on the editor's own X connection; nothing when it was refused.
std::optional<QByteArray> X11Text(QClipboard::Mode mode, const char* target,
                                  TextEncoding::Encoding encoding) {
    TextRules::EnteredUtf8 text(encoding);
    const SelectionTransfer transfer = X11Utf8Selection(
        mode, target, [&text](const char* bytes, qsizetype size) { text.Add(bytes, size); });
    switch (transfer) {
        case SelectionTransfer::Taken:
            return text.Finish();
        case SelectionTransfer::Refused:
            return std::nullopt;
        case SelectionTransfer::Failed:
            break;
    }
    // A failed transfer still gives a value, though an empty one, so OfferedText returns it
    // without turning to Qt's data; parts already added are dropped.
    return QByteArray();
}

}  // namespace

std::optional<QByteArray> OfferedText(QClipboard::Mode mode, TextEncoding::Encoding encoding) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode);
    const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
    if (!mime) return std::nullopt;
    if (mime->hasFormat(utf8Text)) {
        if (std::optional<QByteArray> text = X11Text(mode, "text/plain;charset=utf-8", encoding))
            return text;
        return TextRules::FromOutsideUtf8(mime->data(utf8Text), encoding);
    }
    if (!mime->hasFormat(QStringLiteral("text/plain"))) return std::nullopt;
    return X11Text(mode, "UTF8_STRING", encoding);
}

}  // namespace textedit
