#include "platform/editor/textedit/ClipboardText.h"

#include <QGuiApplication>
#include <memory>
#include <new>

#include "platform/TextRules.h"
#include "platform/editor/textedit/TextBuffer.h"

namespace textedit {

namespace {

// Plain text, the form a copy has always been offered in; the desktop's other names for it
// (UTF8_STRING and the like under X11) are made from it by Qt.
QString PlainText() { return QStringLiteral("text/plain"); }
// The same text as UTF-8 bytes by name, which a paste here (in another window of the editor)
// takes as they are, while UTF8_STRING reaches it only as characters.
QString Utf8Text() { return QStringLiteral("text/plain;charset=utf-8"); }

}  // namespace

ClipboardText::ClipboardText(KeptText text, TextEncoding::Encoding encoding)
    : text_(std::move(text)), encoding_(encoding) {}

void ClipboardText::Offer(const TextBuffer& buffer, qsizetype from, qsizetype to,
                          TextEncoding::Encoding encoding, QClipboard::Mode mode) {
    auto data = std::make_unique<ClipboardText>(buffer.Keep(from, to - from), encoding);
    QGuiApplication::clipboard()->setMimeData(data.release(), mode);  // the clipboard owns it
}

QByteArray ClipboardText::BytesOf(const TextBuffer& buffer, qsizetype from, qsizetype to) {
    return buffer.ReadShared(from, to - from);
}

void ClipboardText::Offer(QByteArray bytes, TextEncoding::Encoding encoding,
                          QClipboard::Mode mode) {
    auto data = std::make_unique<ClipboardText>(KeptText(std::move(bytes)), encoding);
    QGuiApplication::clipboard()->setMimeData(data.release(), mode);  // the clipboard owns it
}

const ClipboardText* ClipboardText::Own(QClipboard::Mode mode) {
    return qobject_cast<const ClipboardText*>(QGuiApplication::clipboard()->mimeData(mode));
}

QStringList ClipboardText::formats() const { return {PlainText(), Utf8Text()}; }

bool ClipboardText::hasFormat(const QString& mimeType) const {
    return mimeType == PlainText() || mimeType == Utf8Text();
}

QVariant ClipboardText::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) return {};
    try {
        const QByteArray bytes = text_.Bytes();
        // Asked for bytes (as under X11, for another program), the text goes as UTF-8 straight
        // from the buffer's bytes, with no string of characters in between.
        if (type.id() == QMetaType::QByteArray || mimeType == Utf8Text())
            return TextRules::ForDisplayUtf8(bytes, encoding_);
        return TextRules::ForDisplay(bytes, encoding_);
    } catch (const std::bad_alloc&) {
        // Too large to hand over now: the paste gets nothing, and the copy stays as it was.
        return {};
    }
}

}  // namespace textedit
