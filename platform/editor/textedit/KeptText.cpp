/*
 * Collects stretches of text in order, as bytes or as ranges of pages, and joins them into one
 * array only on request.
 */
#include "platform/editor/textedit/KeptText.h"

#include <cstring>
#include <utility>

namespace textedit {

KeptText::KeptText(QByteArray bytes) { AddBytes(std::move(bytes)); }

void KeptText::AddBytes(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    size_ += bytes.size();
    // Taken before the move below, which may leave bytes empty.
    const qsizetype length = bytes.size();
    parts_.push_back({std::move(bytes), nullptr, 0, length});
}

void KeptText::AddPaged(std::shared_ptr<const PagedText> paged, qsizetype at, qsizetype length) {
    if (length <= 0) return;
    size_ += length;
    parts_.push_back({QByteArray(), std::move(paged), at, length});
}

QByteArray KeptText::Bytes() const {
    // Copying a QByteArray shares its data, so a single part of bytes needs no new buffer.
    if (parts_.size() == 1 && !parts_.front().paged) return parts_.front().bytes;
    // size_ is the sum of all part lengths, so the copies below fill the array exactly.
    QByteArray out(size_, Qt::Uninitialized);
    char* dst = out.data();
    for (const Part& part : parts_) {
        // The pages' own reading, which keeps nothing: the document may be reading them too.
        if (part.paged)
            part.paged->CopyTo(part.at, part.length, dst);
        else
            std::memcpy(dst, part.bytes.constData(), static_cast<size_t>(part.length));
        dst += part.length;
    }
    return out;
}

}  // namespace textedit
