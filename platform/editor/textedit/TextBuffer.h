#pragma once

#include <QByteArray>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/PagedText.h"
#include "platform/SharedText.h"
#include "platform/editor/textedit/KeptText.h"
#include "platform/editor/textedit/LineIndex.h"

namespace textedit {

// Throw EOutOfResources for a change that was not made: one that found too little memory,
// one whose text would exceed the buffer's capacity.
[[noreturn]] void OutOfMemory();
[[noreturn]] void TextTooLarge();

// The text of the editing widget: bytes, every line break stored as CR LF, so that a byte
// offset is a position counting a break as two. The bytes are either one a character (the
// code page) or UTF-8, where a character is a valid sequence and any other byte stands alone.
// A piece table over the loaded text (shared, never copied) and an append-only buffer of
// what was inserted since, plus a line index (LineIndex) that edits keep up to date. A large
// insertion is kept as a block of its own, shared with the caller; bytes of the loaded text or
// of such a block inserted again (a removal undone, a copy pasted) refer to it where they are.
// The loaded text of a file too large to hold is read from the file a page at a time
// (PagedText); its pieces are then never joined.
class TextBuffer {
  public:
    TextBuffer();

    // The most bytes the buffer holds, a terabyte less 64 KiB: far more than memory holds, for
    // the text of a file read in pages, whose page table and line index still fit memory.
    static constexpr qsizetype kDefaultCapacity = (qsizetype(1) << 40) - 0x1'0000;
    qsizetype Capacity() const { return capacity_; }
    void SetCapacity(qsizetype capacity) { capacity_ = capacity; }

    // Replaces the whole text. Every CR LF, lone CR and lone LF becomes one CR LF. Text that
    // is already in that form is shared, not copied. Throws EOutOfResources beyond Capacity().
    void SetText(const QByteArray& text);
    // The same for text whose every break is CR LF and whose line starts the caller found
    // already, in one pass with other work: they are taken as they are, and checked only in a
    // debug build. Without them (empty) the text is looked through as above.
    void SetText(const QByteArray& text, std::vector<qsizetype> lineStarts);
    // The same with the lines as CountLineBreaks finds them for the index: the start of every
    // line is never held.
    void SetText(const QByteArray& text, LinePoints lines);
    // The same for the text of a file read a page at a time, and its lines.
    void SetText(std::shared_ptr<const PagedText> text, LinePoints lines);
    // The part of the file that its pages have just been extended by (PagedText::Extend)
    // joins the text's end: not an edit, as the file's text goes on after what is shown.
    void AppendPaged(const PagedText::Part& part);
    // The loaded text's pages, when it is read from its file so; else null.
    const PagedText* Paged() const { return paged_.get(); }
    // The whole text (shared when the buffer holds it in one piece).
    QByteArray Text() const;
    qsizetype Size() const { return size_; }

    char At(qsizetype pos) const {
        if (static_cast<size_t>(pos) >= static_cast<size_t>(size_)) return 0;  // or negative
        const Piece& p = pieces_[PieceIndexOf(pos)];
        if (InPaged(p)) return paged_->At(p.start + pos - p.at);
        return PieceData(p)[pos - p.at];
    }
    // The bytes of [pos, pos + length), clipped to the text.
    QByteArray Read(qsizetype pos, qsizetype length) const;
    // The same, but sharing the bytes, not copying them, when the range is one stretch of the
    // loaded text or of a large insertion, at least a quarter of it: what is kept then (for
    // undo, on the clipboard) keeps that block alive, and a smaller stretch would keep much
    // more memory than its copy once the pieces are joined anew. Inserted again (Replace),
    // such bytes are referred to where they are rather than copied.
    QByteArray ReadShared(qsizetype pos, qsizetype length) const;
    // [pos, pos + length), clipped to the text, kept for the clipboard: what lies in the file
    // read in pages as ranges of its pages, not read now, and the rest as ReadShared gives it.
    KeptText Keep(qsizetype pos, qsizetype length) const;
    // The loaded text that the pieces not added refer to. Never written in place (a join or
    // SetText replaces it whole), so a copy of it stays valid as the text changes.
    const QByteArray& Loaded() const { return original_; }
    // The text as one contiguous block; joins the pieces first when there are several.
    const char* Data() const;
    // Calls f(const char* data, qsizetype size) for each stored span of [pos, pos + length),
    // clipped to the text, in order and without copying, until f returns false. For reading the
    // whole text (saving, searching) without joining the pieces.
    template <class F>
    void ForEachSpan(qsizetype pos, qsizetype length, F&& f) const {
        pos = std::clamp<qsizetype>(pos, 0, size_);
        length = std::clamp<qsizetype>(length, 0, size_ - pos);
        if (length == 0) return;
        for (size_t i = PieceIndexOf(pos); length > 0; ++i) {
            const Piece& p = pieces_[i];
            const qsizetype from = pos - p.at;
            const qsizetype n = std::min(length, p.length - from);
            if (InPaged(p) ? !ForEachPagedSpan(p.start + from, n, f) : !f(PieceData(p) + from, n))
                return;
            pos += n;
            length -= n;
        }
    }

    // The whole text as it is now, kept without copying what lies in arrays that are never
    // written in place (the loaded text, large insertions) nor what is read from a file.
    SharedText Shared() const;

    // Replaces [pos, pos + length) by bytes whose line breaks are CR LF already. The range
    // never splits a CR LF. Bytes that lie within the loaded text or a block (ReadShared's, or
    // Text() of an unedited text) are not copied, nor are large ones (kept as they are). Throws
    // EOutOfResources when the result would exceed Capacity(), or memory runs out; the text is then
    // exactly as it was.
    void Replace(qsizetype pos, qsizetype length, const QByteArray& bytes);

    // Lines, as the breaks separate them: a text of n breaks has n + 1 lines.
    qsizetype LineCount() const { return lineIndex_.Count(); }
    qsizetype LineStart(qsizetype line) const { return lineIndex_.Start(*this, line); }
    // The end of the line's characters, before its CR LF.
    qsizetype LineEnd(qsizetype line) const;
    // The line holding the position (a position on a CR LF belongs to the line it ends).
    qsizetype LineOfPosition(qsizetype pos) const;
    // Calls f(qsizetype start, qsizetype end) for the lines [from, to) in order, with LineStart
    // and LineEnd of each, in one pass over their bytes: for walking many lines.
    template <class F>
    void ForEachLine(qsizetype from, qsizetype to, F&& f) const {
        using Visit = std::remove_reference_t<F>;
        lineIndex_.ForEachLine(
            *this, from, to,
            [](void* visit, qsizetype start, qsizetype end) {
                (*static_cast<Visit*>(visit))(start, end);
            },
            const_cast<void*>(static_cast<const void*>(&f)));
    }

    // Whether the bytes are UTF-8 (see the class comment). Not changed by SetText.
    bool Utf8() const { return utf8_; }
    void SetUtf8(bool utf8) { utf8_ = utf8; }
    // The length of the character at pos: a whole UTF-8 sequence, or one byte.
    int CharLength(qsizetype pos) const;
    // The start of the character that ends at pos, and of the one that holds pos.
    qsizetype CharStartBefore(qsizetype pos) const;
    qsizetype CharStartAt(qsizetype pos) const;
    // The character at pos, and its length; U+FFFD for a byte that stands alone.
    char32_t CharAt(qsizetype pos, int* length = nullptr) const;
    // Whether the character at pos is a letter or a digit, for word moves and word selection.
    bool IsWordAt(qsizetype pos) const;

    // Every break made CR LF, by the one line-break rule of the editor.
    static QByteArray NormalizeBreaks(const QByteArray& text);

  private:
    struct Piece {
        bool added;  // in the append-only buffer, else in block `block`
        qsizetype start;
        qsizetype length;
        qsizetype at = 0;  // where the piece begins in the text
        int block = 0;     // 0 the loaded text, k > 0 blocks_[k - 1]
    };

    const QByteArray& Block(int block) const {
        return block == 0 ? original_ : blocks_[static_cast<size_t>(block - 1)];
    }
    const char* PieceData(const Piece& p) const {
        return (p.added ? added_.constData() : Block(p.block).constData()) + p.start;
    }
    static bool InLoaded(const Piece& p) { return !p.added && p.block == 0; }
    bool InPaged(const Piece& p) const { return InLoaded(p) && paged_; }
    // ForEachSpan over [from, from + n) of the paged text, a page at a time.
    template <class F>
    bool ForEachPagedSpan(qsizetype from, qsizetype n, F& f) const {
        while (n > 0) {
            const PagedText::Stretch s = paged_->Span(from);
            const qsizetype take = std::min(n, s.size);
            if (!f(s.data, take)) return false;
            from += take;
            n -= take;
        }
        return true;
    }
    // The piece holding pos, 0 <= pos < Size(): the one found last or its neighbour, as a run
    // of reads moves along the text, else found by halving.
    size_t PieceIndexOf(qsizetype pos) const {
        const size_t last = lastPiece_;
        if (last < pieces_.size()) {
            const Piece& p = pieces_[last];
            if (static_cast<size_t>(pos - p.at) < static_cast<size_t>(p.length)) return last;
        }
        return FindPiece(pos);
    }
    // The same when the piece found last does not hold pos.
    size_t FindPiece(qsizetype pos) const;
    // Where bytes that lie within the loaded text (block 0) or another block begin in it, or
    // -1; the block in *block.
    qsizetype OffsetInBlock(const QByteArray& bytes, int* block) const;
    // Where inserted bytes are kept: appended to added_, referred to in the block they lie in
    // (offset >= 0), or as a new block in slot `slot`.
    struct Storage {
        bool append = false;
        bool newBlock = false;
        int block = 0;
        qsizetype offset = -1;
        size_t slot = 0;
    };
    Storage StorageOf(const QByteArray& bytes) const;
    // Takes the room the storage needs; throws std::bad_alloc, changing nothing that is seen.
    void PrepareStorage(Storage& storage, const QByteArray& bytes);
    // Puts the piece of the bytes at index `at`; returns the index after it.
    size_t PlaceInserted(size_t at, qsizetype pos, const QByteArray& bytes,
                         Storage storage) noexcept;
    // Lets go of the blocks no piece refers to; returns the index of one such slot, or
    // blocks_.size() when there is none.
    size_t FreeBlockSlot() noexcept;
    // Copies up to n bytes from pos into dst, clipped to the text; returns how many.
    qsizetype CopyOut(qsizetype pos, char* dst, qsizetype n) const;
    // Splits so that a piece starts at pos; returns its index (pieces_.size() at the end).
    size_t SplitAt(qsizetype pos);
    void Compact() const;
    // Makes the text, all CR LF, with its lines as LineIndex::Reset takes them, the buffer's
    // whole content.
    void Take(QByteArray text, qsizetype lines, std::vector<LinePoint> linePoints);

    qsizetype capacity_ = kDefaultCapacity;
    bool utf8_ = false;
    mutable QByteArray original_;
    std::shared_ptr<const PagedText> paged_;  // in place of original_ for a file read in pages
    mutable QByteArray added_;
    // Large insertions, each kept as it came, shared with whoever gave it (the undo history):
    // copied into added_, a paste or a Replace All of a large text would be held twice, and
    // growing added_ for it would copy all that was added before. Empty once no piece needs it.
    mutable std::vector<QByteArray> blocks_;
    mutable std::vector<Piece> pieces_;
    mutable size_t lastPiece_ = 0;  // the piece PieceIndexOf found last
    qsizetype size_ = 0;

    LineIndex lineIndex_;
};

}  // namespace textedit
