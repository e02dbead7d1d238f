#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "platform/PagedText.h"

namespace textedit {

// A stretch of the text kept as it was when taken, for the clipboard, without reading what lies
// in a file read in pages: the stretches of that file are kept as ranges of its pages, read
// only when the bytes are asked for, and the rest as bytes (shared where the buffer shares
// them). The pages stay readable whatever becomes of the document afterwards.
class KeptText {
  public:
    KeptText() = default;
    explicit KeptText(QByteArray bytes);

    // Bytes as they follow in the text.
    void AddBytes(QByteArray bytes);
    // `length` bytes of `paged` from `at`.
    void AddPaged(std::shared_ptr<const PagedText> paged, qsizetype at, qsizetype length);

    qsizetype Size() const { return size_; }
    // The bytes, read then from the pages for what lies in them; shared, not copied, when the
    // text is bytes of one piece. Throws std::bad_alloc when they do not fit in memory.
    QByteArray Bytes() const;

  private:
    struct Part {
        QByteArray bytes;                        // the part's bytes, when not in pages
        std::shared_ptr<const PagedText> paged;  // else the pages it lies in
        qsizetype at = 0;
        qsizetype length = 0;
    };
    std::vector<Part> parts_;
    qsizetype size_ = 0;
};

}  // namespace textedit
