#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QMimeData>

#include "platform/TextEncoding.h"
#include "platform/editor/textedit/KeptText.h"

namespace textedit {

class TextBuffer;

// Copied text on the clipboard. It holds the buffer's bytes as they were copied and makes the
// desktop's text of them (the encoding's characters, each CR LF one LF) only when a paste asks,
// here or in another program: until then no second copy of the text, as characters twice the
// size of its bytes, is kept. What lies in a file read in pages is kept as ranges of its pages
// and read then too. The bytes are the clipboard's own, so the text stays as copied whatever
// becomes of the document afterwards.
class ClipboardText : public QMimeData {
    Q_OBJECT

  public:
    ClipboardText(KeptText text, TextEncoding::Encoding encoding);

    // Puts [from, to) of the buffer on the clipboard or the primary selection. A copy of a large
    // stretch of the text as loaded, its whole when not edited since, shares the buffer's bytes
    // (TextBuffer::ReadShared), or keeps the pages it lies in (TextBuffer::Keep); any other
    // takes one copy of the bytes.
    static void Offer(const TextBuffer& buffer, qsizetype from, qsizetype to,
                      TextEncoding::Encoding encoding, QClipboard::Mode mode);
    // The same in two steps, for a caller that keeps the bytes too (a cut, for its undo): the
    // bytes a copy of [from, to) takes, and those bytes put on the clipboard, shared.
    static QByteArray BytesOf(const TextBuffer& buffer, qsizetype from, qsizetype to);
    static void Offer(QByteArray bytes, TextEncoding::Encoding encoding, QClipboard::Mode mode);
    // What the clipboard holds when this editor copied it, else null.
    static const ClipboardText* Own(QClipboard::Mode mode);

    // The bytes as copied, and the encoding of the document they were copied from: what they
    // are characters of. Throws std::bad_alloc when they do not fit in memory.
    QByteArray Bytes() const { return text_.Bytes(); }
    TextEncoding::Encoding Encoding() const { return encoding_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    KeptText text_;
    TextEncoding::Encoding encoding_;
};

}  // namespace textedit
