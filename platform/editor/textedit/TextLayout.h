#pragma once

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QTextLayout>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/editor/textedit/TextBuffer.h"

class QPaintDevice;

namespace textedit {

// The rows of a text in one font, without a widget: where a line breaks into rows when it is
// wrapped to a width, and the x of every position. The same layout serves the screen and the
// printer. Only what is asked for is laid out; a long line keeps its rows and x checkpoints in
// a cache while it is unchanged, so a line of many megabytes costs what is shown of it.
class TextLayout {
  public:
    // One visual row: [start, end) of a line's bytes (end before the CR LF on the last row).
    struct Row {
        qsizetype line;
        qsizetype start;
        qsizetype end;
    };

    // How far apart the tab stops are on the screen, in pixels.
    static constexpr qreal kScreenTabWidth = 80;

    // One character of a row: a byte of the code page, or in UTF-8 a whole sequence. A stand-in
    // is a byte the font cannot be trusted to show (a control character, a stray byte), drawn
    // as its hex code in a small box.
    struct Char {
        qsizetype pos;
        int length;
        char32_t code;  // the byte in the code page, the code point in UTF-8, the byte itself
                        // for a stand-in
        bool standIn;
    };

    // A stretch of a row laid out by Qt's text layout, so that fallback fonts, joined and
    // combined characters and right-to-left runs show as Qt shows them: in UTF-8, a row that
    // holds characters beyond ASCII, or in a long line one stretch between x checkpoints.
    // Tabs and stand-ins split it into pieces; each run of text between them is laid out on
    // its own, so a right-to-left run that crosses a tab or a stand-in reorders only within
    // its piece.
    struct Piece {
        enum class Kind { Text, Tab, StandIn };
        Kind kind;
        qsizetype start;
        qsizetype end;
        qreal x;  // from the row's x 0
        qreal width;
        std::shared_ptr<QTextLayout> text;  // Text: one line, laid out
        // Text: the byte position of the character each UTF-16 unit is part of, and `end`.
        std::vector<qsizetype> posOfUnit;
        qsizetype UnitOf(qsizetype pos) const;
    };
    struct Span {
        qsizetype start;
        qsizetype end;
        qreal x;             // x of `start` within the row
        bool plain = false;  // only ASCII: measured and drawn a byte at a time, as in the code page
        std::vector<Piece> pieces;
        qreal XOf(qsizetype pos) const;
        qsizetype PositionAtX(qreal at) const;
    };

    explicit TextLayout(const TextBuffer& buffer);

    const TextBuffer& Buffer() const { return buffer_; }

    // Measures the font on the device (the screen when none), with tab stops `tabWidth` apart
    // in the device's pixels. The font measured already, on the same device, is not measured
    // again: each measure takes every byte's glyph, a few milliseconds.
    void SetFont(const QFont& font, const QPaintDevice* device = nullptr,
                 qreal tabWidth = kScreenTabWidth);
    // The font as the code page and rows of ASCII are drawn: no kerning and no shaping, one
    // glyph a byte.
    const QFont& DrawingFont() const { return font_; }
    qreal LineHeight() const { return lineHeight_; }
    qreal Ascent() const { return ascent_; }
    QChar Glyph(unsigned char byte) const { return glyph_[byte]; }
    qreal Advance(unsigned char byte, qreal x) const;
    qreal CharAdvance(const Char& c, qreal x) const;
    // What a character draws as: its glyph, or for a stand-in its hex code.
    QString CharText(const Char& c) const;
    const QFont& StandInFont() const { return standInFont_; }

    // Calls f(const Char&) for each character that starts in [from, to), which start and end on
    // characters, until f returns false. Reads about `chunk` bytes at a time.
    template <class F>
    void ForEachChar(qsizetype from, qsizetype to, qsizetype chunk, F&& f) const {
        for (qsizetype at = from; at < to;) {
            const qsizetype want = std::min(chunk, to - at);
            // A few bytes more, so a sequence that starts in this chunk is seen whole.
            const QByteArray bytes = buffer_.Read(at, std::min(want + 3, to - at));
            const char* const begin = bytes.constData();
            const char* const end = begin + bytes.size();
            const char* p = begin;
            while (p < begin + want) {
                const Char c = CharOf(p, end, at + (p - begin));
                if (!f(c)) return;
                p += c.length;
            }
            at += p - begin;
        }
    }

    // Where a wrapped row may end: after a space or a tab (the screen's rule), or at every
    // line-break opportunity of the Unicode rules, after a hyphen too, as typeset text has it.
    enum class Breaks { AfterSpaces, Typeset };

    bool Wrap() const { return wrap_; }
    void SetWrap(bool wrap);
    void SetBreaks(Breaks breaks);
    // The width rows are wrapped to (never narrower than the widest character).
    void SetWidth(qreal width);
    qreal WrapWidth() const;

    // The most bytes a line can hold and surely fit one row at the present width.
    qsizetype OneRowBytes() const;
    // A guess at the rows of a line of `bytes` bytes, from the font's mean advance, for lines
    // that are not laid out.
    qsizetype EstimatedRows(qsizetype bytes) const;

    // The rows of a line from its row number `first`, at most `count` of them.
    std::vector<Row> Rows(qsizetype line, qsizetype first, qsizetype count) const;
    qsizetype RowCountUpTo(qsizetype line, qsizetype limit) const;
    // The row of `line` holding `pos`, and its number within the line.
    Row RowOf(qsizetype line, qsizetype pos, qsizetype* index = nullptr) const;
    // x of a position within its row (no wrap: from the line start).
    qreal XOf(const Row& row, qsizetype pos) const;
    qsizetype PositionAtX(const Row& row, qreal x) const;
    // The width of the whole row; a long line's is measured once and then kept, even across
    // edits inside it.
    qreal RowWidth(const Row& row) const;
    // Whether the row is one of a long line, whose layout is kept in the cache.
    static bool IsLong(const Row& row);
    // The stretches of the row laid out by Qt that reach into [fromX, toX), left to right;
    // none where the row is drawn a byte at a time (the code page, a row of ASCII).
    std::vector<std::shared_ptr<const Span>> SpansInView(const Row& row, qreal fromX,
                                                         qreal toX) const;

    // The text changed at `pos`: what lies before it keeps its layout.
    void TextChanged(qsizetype pos);
    // Forgets the layout of every line (a new text, font or width).
    void Reset();

  private:
    static constexpr qsizetype kLongLine = 4096;  // longer lines keep their layout in a cache
    static constexpr qsizetype kStep = 1024;      // bytes between the x checkpoints of a long line
    static constexpr qsizetype kChunk = 4096;
    static constexpr qsizetype kCutReach = 64;  // how far past a checkpoint a stretch may end
    // Whether a character continues the cluster of the one before it (a mark, a joiner, a
    // variation or skin-tone selector, a tag, the second half of a flag), so a stretch must not
    // start at it.
    static bool ContinuesCluster(char32_t before, char32_t code);

    // The rows of a long line, found as far as needed and kept while the line is unchanged.
    struct LongLine {
        qsizetype line = -1;
        qsizetype width = -1;
        std::vector<qsizetype> rowStarts;  // wrap: start of each row found so far
        bool complete = false;
        // No wrap: x of the first character at or after every kStep-th byte from the line
        // start, and where that character starts (in UTF-8, where the stretch starts: see
        // CutFrom). The x is summed a character at a time; a stretch that Qt lays out starts
        // at its checkpoint's x, so where Qt's measure differs (an emoji sequence drawn as one
        // glyph) the stretch ends a little short of the next checkpoint, or rarely a little past
        // it, at the space it was cut after.
        std::vector<qreal> xAt;
        std::vector<qsizetype> xAtPos;
        qreal fullWidth = -1;  // no wrap: the line's width, once measured
    };

    // Row breaking: the end of the row starting at `start` in a line ending at `lineEnd`. It
    // measures a character at a time, also in rows that Qt lays out (where a joined emoji or a
    // mark takes less room than its characters, so such a row may end a little early).
    qsizetype RowEnd(qsizetype start, qsizetype lineEnd) const;
    // The same by the Unicode rules, for a row whose character at `over` is the first that
    // does not fit.
    qsizetype TypesetRowEnd(qsizetype start, qsizetype over, qsizetype lineEnd) const;
    LongLine& LongLineCache(qsizetype line) const;
    qreal WideAdvance(char32_t code) const;
    // The x checkpoints of a long line without wrap up to the k-th, as far as the line goes.
    void FillCheckpoints(const Row& row, qsizetype k) const;
    // Where a stretch between checkpoints ends, from the first character at or after a
    // checkpoint's byte: after a space close by, else at the first character that starts a
    // cluster, so Qt lays out every cluster whole. `before` is the character before pos.
    qsizetype CutFrom(qsizetype pos, qsizetype lineEnd, char32_t before) const;
    // The span of the row holding pos, or laid out at x; null where the row is drawn a byte at
    // a time. In a long line without wrap, the stretch between two checkpoints.
    std::shared_ptr<const Span> SpanAt(const Row& row, qsizetype pos) const;
    // The last x checkpoint of a long row at or before x, with the checkpoints filled that far.
    qsizetype CheckpointAtX(const Row& row, qreal x) const;
    std::shared_ptr<const Span> SpanAtX(const Row& row, qreal x) const;
    std::shared_ptr<const Span> Stretch(const Row& row, qsizetype k) const;
    // [from, to) laid out from x, through a small cache of the spans last used.
    std::shared_ptr<const Span> CachedSpan(qsizetype from, qsizetype to, qreal x) const;
    std::shared_ptr<const Span> MakeSpan(qsizetype from, qsizetype to, qreal x) const;
    bool Stretched(const Row& row) const { return !wrap_ && IsLong(row); }

    Char CharOf(const char* p, const char* end, qsizetype pos) const {
        const auto b = static_cast<unsigned char>(*p);
        if (!buffer_.Utf8()) return {pos, 1, b, false};
        if (b < 0x80) return {pos, 1, b, (b < 0x20 && b != '\t') || b == 0x7F};
        const int n = TextEncoding::Utf8SequenceLength(p, end);
        if (n == 0) return {pos, 1, b, true};
        return {pos, n, TextEncoding::DecodeUtf8(p, n), false};
    }
    // Rows(line, first, count) of a wrapped long line, through its cache.
    std::vector<Row> LongLineRows(qsizetype line, qsizetype first, qsizetype count) const;

    const TextBuffer& buffer_;
    bool wrap_ = false;
    Breaks breaks_ = Breaks::AfterSpaces;
    qreal width_ = 0;
    QFont font_;
    std::array<qreal, 256> advance_{};
    std::array<QChar, 256> glyph_{};
    QFontMetricsF metrics_{QFont()};
    QFont standInFont_;
    qreal standInWidth_ = 1;
    mutable QHash<char32_t, qreal> wideAdvance_;  // UTF-8 characters beyond ASCII
    qreal tabWidth_ = kScreenTabWidth;
    qreal lineHeight_ = 1;
    qreal ascent_ = 0;
    qreal maxAdvance_ = 1;
    qreal minAdvance_ = 1;   // the narrowest printable character
    qreal widestByte_ = 1;   // the widest byte, a tab included
    qreal meanAdvance_ = 1;  // of the printable ASCII characters
    mutable LongLine longLine_;
    QFont shapingFont_;  // the drawing font with Qt's shaping, for the spans
    const QPaintDevice* device_ = nullptr;
    std::optional<QFont> measured_;  // the font SetFont measured last, as it was given
    struct Cached {
        std::shared_ptr<const Span> span;
        quint64 used;
    };
    mutable std::vector<Cached> spans_;
    mutable quint64 spanClock_ = 0;
};

}  // namespace textedit
