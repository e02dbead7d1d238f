#include "platform/editor/textedit/TextBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/Exception.h"
#include "platform/HugePages.h"
#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"
#include "platform/TextRules.h"

namespace textedit {

namespace {

constexpr size_t kMaxPieces = 4096;  // beyond this the pieces are joined into one block
// An insertion or a read this large (a paste or a copy of a file) has its room taken in huge
// pages.
constexpr qsizetype kLargeInsertion = qsizetype{8} << 20;

[[noreturn]] void TooLarge() { TextTooLarge(); }

}  // namespace

[[noreturn]] void TextTooLarge() {
    throw EOutOfResources(QStringLiteral("Text too large for the editor"));
}

[[noreturn]] void OutOfMemory() {
    throw EOutOfResources(
        QStringLiteral("Not enough memory for this change: the text is as it was"));
}

namespace {

#if !defined(QT_NO_DEBUG)
// Where each line starts, found the plain way: the starts the caller hands over are checked
// against them.
std::vector<qsizetype> LineStartsOf(const QByteArray& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}
#endif

// Room for `extra` more elements without a reallocation later, grown the way the container
// would grow by itself, so that reserving before every edit keeps appends amortised O(1).
template <class Container>
void MakeRoom(Container& c, qsizetype extra) {
    const auto size = static_cast<qsizetype>(c.size());
    const auto capacity = static_cast<qsizetype>(c.capacity());
    if (capacity - size >= extra) return;
    const qsizetype needed = size + extra;
    try {
        c.reserve(static_cast<decltype(c.capacity())>(std::max(needed, capacity * 2)));
    } catch (const std::bad_alloc&) {
        c.reserve(static_cast<decltype(c.capacity())>(needed));  // the least that will do
    }
}

}  // namespace

TextBuffer::TextBuffer() = default;

QByteArray TextBuffer::NormalizeBreaks(const QByteArray& text) { return NormalizeLineBreaks(text); }

int TextBuffer::CharLength(qsizetype pos) const {
    if (!utf8_ || pos >= size_ || static_cast<unsigned char>(At(pos)) < 0x80) return 1;
    std::array<char, 4> bytes{};
    const qsizetype n = CopyOut(pos, bytes.data(), 4);
    return std::max(1, TextEncoding::Utf8SequenceLength(bytes.data(), bytes.data() + n));
}

qsizetype TextBuffer::CharStartBefore(qsizetype pos) const {
    if (pos <= 0) return 0;
    if (!utf8_ || static_cast<unsigned char>(At(pos - 1)) < 0x80) return pos - 1;
    // The sequence ending at pos starts at most three bytes before its last byte.
    for (qsizetype start = pos - 2; start >= std::max<qsizetype>(0, pos - 4); --start) {
        if (CharLength(start) == pos - start) return start;
    }
    return pos - 1;
}

qsizetype TextBuffer::CharStartAt(qsizetype pos) const {
    if (!utf8_ || pos <= 0 || pos >= size_ || (static_cast<unsigned char>(At(pos)) & 0xC0) != 0x80)
        return pos;
    for (qsizetype start = pos - 1; start >= std::max<qsizetype>(0, pos - 3); --start) {
        if (CharLength(start) > pos - start) return start;
    }
    return pos;
}

char32_t TextBuffer::CharAt(qsizetype pos, int* length) const {
    const int n = CharLength(pos);
    if (length) *length = n;
    const auto lead = static_cast<unsigned char>(At(pos));
    if (!utf8_ || lead < 0x80) return lead;
    if (n == 1) return QChar::ReplacementCharacter;
    std::array<char, 4> bytes{};
    CopyOut(pos, bytes.data(), n);
    return TextEncoding::DecodeUtf8(bytes.data(), n);
}

bool TextBuffer::IsWordAt(qsizetype pos) const {
    if (!utf8_) return TextRules::IsWordByte(At(pos));
    return TextRules::IsWordChar(CharAt(pos));
}

void TextBuffer::SetText(const QByteArray& text, std::vector<qsizetype> lineStarts) {
    if (lineStarts.empty()) {
        SetText(text);
        return;
    }
    if (text.size() > capacity_) TooLarge();
#if !defined(QT_NO_DEBUG)
    std::vector<LinePoint> crLf;
    qsizetype crLfLines = 0;
    Q_ASSERT(LineIndex::PointsOfCrLfText(text, crLf, &crLfLines) &&
             LineStartsOf(text) == lineStarts);
#endif
    std::vector<LinePoint> points;
    try {
        points = LineIndex::PointsOf(lineStarts, text.size());
    } catch (const std::bad_alloc&) {
        TooLarge();
    }
    const auto lines = static_cast<qsizetype>(lineStarts.size());
    lineStarts = {};  // let go before the text is taken
    Take(text, lines, std::move(points));
}

void TextBuffer::SetText(const QByteArray& text, LinePoints lines) {
    if (lines.points.empty()) {
        SetText(text);
        return;
    }
    if (text.size() > capacity_) TooLarge();
#if !defined(QT_NO_DEBUG)
    std::vector<LinePoint> found;
    qsizetype foundLines = 0;
    Q_ASSERT(LineIndex::PointsOfCrLfText(text, found, &foundLines) && found == lines.points &&
             foundLines == lines.lines);
#endif
    Take(text, lines.lines, std::move(lines.points));
}

void TextBuffer::SetText(const QByteArray& text) {
    if (text.size() > capacity_) TooLarge();
    QByteArray normal;
    std::vector<LinePoint> points;
    qsizetype lines = 1;
    try {
        // Text already in CR LF form is shared, and its line index comes from the same pass.
        const bool shared = LineIndex::PointsOfCrLfText(text, points, &lines);
        normal = shared ? text : NormalizeBreaks(text);
        if (normal.size() > capacity_) TooLarge();
        if (!shared) LineIndex::PointsOfCrLfText(normal, points, &lines);  // all CR LF now
    } catch (const std::bad_alloc&) {
        TooLarge();
    }
    Take(std::move(normal), lines, std::move(points));
}

void TextBuffer::SetText(std::shared_ptr<const PagedText> text, LinePoints lines) {
    if (text->Size() > capacity_) TooLarge();
    Take(QByteArray(), lines.lines, std::move(lines.points));
    paged_ = std::move(text);
    size_ = paged_->Size();
    // The points of the whole file at once, when the rest of it is still to come: growing by
    // halves would hold the old points and the new together, for a while, at every step.
    if (!paged_->Complete()) {
        try {
            lineIndex_.Reserve(
                static_cast<size_t>(paged_->FileBytes() * 21 / 20 / PagedText::kPointSpacing) + 16);
        } catch (const std::bad_alloc&) {
            // It grows as the parts come instead.
        }
    }
    if (size_ > 0) pieces_.push_back({false, 0, size_});
}

void TextBuffer::AppendPaged(const PagedText::Part& part) {
    if (!paged_ || part.size == 0) return;
    const qsizetype from = paged_->Size() - part.size;
    // The room first, so that running out of it changes nothing.
    pieces_.reserve(pieces_.size() + 1);
    lineIndex_.Append(size_, part.breaks, part.points);
    Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
    if (last && InLoaded(*last) && last->start + last->length == from) {
        last->length += part.size;
    } else {
        pieces_.push_back({false, from, part.size, size_});
    }
    size_ += part.size;
}

void TextBuffer::Take(QByteArray text, qsizetype lines, std::vector<LinePoint> linePoints) {
    paged_.reset();
    original_ = std::move(text);
    added_.clear();
    blocks_.clear();
    pieces_.clear();
    size_ = original_.size();
    if (size_ > 0) pieces_.push_back({false, 0, size_});
    lineIndex_.Reset(lines, std::move(linePoints));
}

QByteArray TextBuffer::Text() const {
    if (pieces_.empty()) return QByteArray();
    if (pieces_.size() == 1 && InLoaded(pieces_[0]) && !paged_ && pieces_[0].start == 0 &&
        pieces_[0].length == original_.size()) {
        return original_;
    }
    return Read(0, size_);
}

size_t TextBuffer::FindPiece(qsizetype pos) const {
    const size_t last = lastPiece_;
    if (last < pieces_.size()) {
        if (last + 1 < pieces_.size() && pos >= pieces_[last + 1].at &&
            pos - pieces_[last + 1].at < pieces_[last + 1].length)
            return lastPiece_ = last + 1;
        if (last > 0 && pos >= pieces_[last - 1].at && pos < pieces_[last].at)
            return lastPiece_ = last - 1;
    }
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), pos,
                                        [](qsizetype v, const Piece& p) { return v < p.at; });
    return lastPiece_ = static_cast<size_t>(after - pieces_.begin()) - 1;
}

qsizetype TextBuffer::CopyOut(qsizetype pos, char* dst, qsizetype n) const {
    qsizetype copied = 0;
    ForEachSpan(pos, n, [&](const char* data, qsizetype size) {
        std::memcpy(dst + copied, data, static_cast<size_t>(size));
        copied += size;
        return true;
    });
    return copied;
}

QByteArray TextBuffer::Read(qsizetype pos, qsizetype length) const {
    pos = std::clamp<qsizetype>(pos, 0, size_);
    length = std::clamp<qsizetype>(length, 0, size_ - pos);
    QByteArray out(length, Qt::Uninitialized);
    char* dst = out.data();
    if (length > kLargeInsertion) PreferHugePages(dst, length);
    ForEachSpan(pos, length, [&dst](const char* data, qsizetype n) {
        std::memcpy(dst, data, static_cast<size_t>(n));
        dst += n;
        return true;
    });
    return out;
}

qsizetype TextBuffer::OffsetInBlock(const QByteArray& bytes, int* block) const {
    if (bytes.isEmpty()) return -1;
    const auto at = reinterpret_cast<std::uintptr_t>(bytes.constData());
    const auto end = at + static_cast<std::uintptr_t>(bytes.size());
    for (int b = 0; b <= static_cast<int>(blocks_.size()); ++b) {
        const QByteArray& in = Block(b);
        const auto from = reinterpret_cast<std::uintptr_t>(in.constData());
        if (!in.isEmpty() && at >= from && end <= from + static_cast<std::uintptr_t>(in.size())) {
            *block = b;
            return static_cast<qsizetype>(at - from);
        }
    }
    return -1;
}

const char* TextBuffer::Data() const {
    if (paged_) TextTooLarge();  // the text of a file read in pages is never held whole
    if (pieces_.size() > 1 || (pieces_.size() == 1 && !InLoaded(pieces_[0]))) Compact();
    if (pieces_.empty()) return "";
    return original_.constData() + pieces_[0].start;
}

void TextBuffer::Compact() const {
    QByteArray joined = Read(0, size_);
    original_ = std::move(joined);
    added_.clear();
    blocks_.clear();
    pieces_.clear();
    if (size_ > 0) pieces_.push_back({false, 0, size_});
}

size_t TextBuffer::FreeBlockSlot() noexcept {
    size_t free = blocks_.size();
    for (size_t i = blocks_.size(); i-- > 0;) {
        const int block = static_cast<int>(i) + 1;
        const bool used = std::any_of(pieces_.begin(), pieces_.end(), [block](const Piece& p) {
            return !p.added && p.block == block;
        });
        if (!used) {
            blocks_[i] = QByteArray();
            free = i;
        }
    }
    return free;
}

size_t TextBuffer::SplitAt(qsizetype pos) {
    if (pos >= size_) return pieces_.size();
    const size_t i = PieceIndexOf(pos);
    Piece& p = pieces_[i];
    if (pos == p.at) return i;
    const qsizetype head = pos - p.at;
    Piece tail = p;
    tail.start += head;
    tail.length -= head;
    tail.at = pos;
    p.length = head;
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    return i + 1;
}

TextBuffer::Storage TextBuffer::StorageOf(const QByteArray& bytes) const {
    Storage storage;
    if (bytes.isEmpty()) return storage;
    storage.offset = OffsetInBlock(bytes, &storage.block);
    if (storage.offset >= 0) return storage;
    QByteArray own = bytes;
    storage.newBlock = bytes.size() >= kLargeInsertion && own.data_ptr().d_ptr();
    storage.append = !storage.newBlock;
    return storage;
}

void TextBuffer::PrepareStorage(Storage& storage, const QByteArray& bytes) {
    if (storage.newBlock) {
        // The blocks no piece refers to any more are let go first, before the change.
        storage.slot = FreeBlockSlot();
        if (storage.slot == blocks_.size()) MakeRoom(blocks_, 1);
    }
    if (storage.append) {
        MakeRoom(added_, bytes.size());
        added_.detach();
        if (bytes.size() > kLargeInsertion) PreferHugePages(added_.data(), added_.capacity());
    }
}

size_t TextBuffer::PlaceInserted(size_t at, qsizetype pos, const QByteArray& bytes,
                                 Storage storage) noexcept {
    if (storage.append) {
        added_.append(bytes);
        // Typing extends the piece that the last insertion made.
        if (at > 0 && pieces_[at - 1].added &&
            pieces_[at - 1].start + pieces_[at - 1].length + bytes.size() == added_.size()) {
            pieces_[at - 1].length += bytes.size();
            return at;
        }
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(at),
                       Piece{true, added_.size() - bytes.size(), bytes.size(), pos});
        return at + 1;
    }
    if (storage.newBlock) {
        if (storage.slot == blocks_.size()) blocks_.emplace_back();
        blocks_[storage.slot] = bytes;
        storage.block = static_cast<int>(storage.slot) + 1;
        storage.offset = 0;
    }
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(at),
                   Piece{false, storage.offset, bytes.size(), pos, storage.block});
    return at + 1;
}

void TextBuffer::Replace(qsizetype pos, qsizetype length, const QByteArray& bytes) {
    pos = std::clamp<qsizetype>(pos, 0, size_);
    length = std::clamp<qsizetype>(length, 0, size_ - pos);
    if (size_ - length + bytes.size() > capacity_) TooLarge();
    if (length == 0 && bytes.isEmpty()) return;
    // Everything that needs memory first, while nothing has changed: running out of it then
    // leaves the text exactly as it was. After this block nothing allocates.
    Storage storage = StorageOf(bytes);
    LineIndex::Edit lineEdit;
    try {
        MakeRoom(pieces_, 3);  // two splits and one new piece at most
        PrepareStorage(storage, bytes);
        lineEdit = lineIndex_.Prepare(*this, pos, length, bytes);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    size_t at = SplitAt(pos);
    if (length > 0) {
        const size_t last = SplitAt(pos + length);
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(at),
                      pieces_.begin() + static_cast<std::ptrdiff_t>(last));
    }
    if (!bytes.isEmpty()) at = PlaceInserted(at, pos, bytes, storage);
    // The pieces after the change move by its difference in size.
    const qsizetype shift = bytes.size() - length;
    for (size_t i = at; i < pieces_.size(); ++i) pieces_[i].at += shift;
    size_ += bytes.size() - length;
    lineIndex_.Apply(*this, lineEdit);
    if (pieces_.size() > kMaxPieces && !paged_) {
        try {
            Compact();
        } catch (const std::bad_alloc&) {
            // The edit is made; the pieces are joined at a later edit.
        }
    }
}

qsizetype TextBuffer::LineEnd(qsizetype line) const {
    if (line + 1 < LineCount()) return LineStart(line + 1) - 2;
    return size_;
}

qsizetype TextBuffer::LineOfPosition(qsizetype pos) const { return lineIndex_.LineOf(*this, pos); }

}  // namespace textedit
