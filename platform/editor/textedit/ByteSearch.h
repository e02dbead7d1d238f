#pragma once

#include <QByteArray>
#include <array>
#include <functional>
#include <vector>

namespace textedit {

// Case folding by byte, of the code page (Windows-1252).
struct ByteClasses {
    std::array<unsigned char, 256> fold{};
    static const ByteClasses& Get();
};

// Where a match lies: [start, end). Without Match case a match in UTF-8 text can be longer or
// shorter than the find text (the Kelvin sign, three bytes, matches "k").
struct ByteMatch {
    qsizetype start = -1;
    qsizetype end = -1;
    bool Found() const { return start >= 0; }
};

// A find text made ready for searching the widget's bytes.
// With matchCase the bytes must be equal. Without it, code-page text folds byte by byte, and
// UTF-8 text folds character by character with Unicode's simple case folding (É and é, Σ, σ
// and ς, the Kelvin sign and k, ſ and s). Full folding, where one character stands for
// several (ß and "ss"), is not done: "Straße" does not find "STRASSE".
class BytePattern {
  public:
    BytePattern(const QByteArray& pattern, bool matchCase, bool utf8);

    // An empty pattern, or one over 255 bytes, matches nowhere.
    bool Empty() const { return minLength_ == 0; }
    // The fewest and the most bytes a match can take.
    qsizetype MinLength() const { return minLength_; }
    qsizetype MaxLength() const { return maxLength_; }

    // The first match that starts in [from, startLimit) and lies wholly within the `size`
    // bytes at `text`.
    ByteMatch FindIn(const char* text, qsizetype size, qsizetype from, qsizetype startLimit) const;

  private:
    enum class Mode { Exact, CodePage, Unicode };
    // A byte set that a quick scan tests before the full comparison.
    struct ByteSet {
        std::array<bool, 256> has{};
        std::vector<unsigned char> list;  // the same bytes; empty when the set takes every byte
        void Add(unsigned char b);
        bool Any() const { return list.empty(); }
    };

    // The end of the match that starts at `at`, or -1.
    qsizetype MatchAt(const unsigned char* t, qsizetype size, qsizetype at) const;
    void PrepareUnicode(const QByteArray& pattern);
    // second_ from the forms of the first character and of the next (none: the only one).
    void AddSecondBytes(const std::vector<QByteArray>& firstForms,
                        const std::vector<QByteArray>* secondForms);
    bool Candidate(const unsigned char* t, qsizetype size, qsizetype at) const;
    // A scan many bytes at a time (SSE2) from `at` on, which it moves to where it stopped;
    // none where the processor lacks it.
    ByteMatch QuickScan(const unsigned char* t, qsizetype size, qsizetype& at,
                        qsizetype limit) const;

    Mode mode_ = Mode::Exact;
    QByteArray bytes_;              // Exact: the bytes; CodePage: the folded bytes
    std::vector<char32_t> folded_;  // Unicode: each character of the pattern, folded
    qsizetype minLength_ = 0;
    qsizetype maxLength_ = 0;
    ByteSet first_;  // the bytes a match can start with
    // UTF-8 folded: the bytes that can follow first_ (the Kelvin sign's 84, or the next
    // character's first byte after k), so that other characters of the same lead byte, as
    // common as the euro sign or typographic quotes, seldom pass the quick scan.
    ByteSet second_;
    // The bytes that can stand one before each of lengths_ from a match's start: its last
    // byte at each length a match can have, or, where it can have too many (ſ and s several
    // times), the last byte of its opening characters of fixed length.
    ByteSet last_;
    std::vector<qsizetype> lengths_;  // empty: no place to test
};

// The first match wholly within [from, to) of a text that comes in spans (TextBuffer::
// ForEachSpan); a match may cross from one span into the next. `accept` has the last word on a
// match (Whole word); when it refuses, the search goes on at the match's next byte. With
// `more`, every match that does not overlap the one before is handed to it in turn, for as
// long as it returns true.
class SpanSearch {
  public:
    using Accept = std::function<bool(qsizetype start, qsizetype end)>;
    using More = std::function<bool(const ByteMatch& match)>;
    SpanSearch(const BytePattern& pattern, qsizetype from, Accept accept, More more = {});

    // The next span; false once the search is over, so that the walk can stop.
    bool Feed(const char* data, qsizetype size);
    // After the last span: the match the search ended on, or none.
    ByteMatch Finish();

  private:
    // Searches the `size` bytes at position `base` for starts before `limit`; true when the
    // search is over.
    bool Search(const char* data, qsizetype size, qsizetype base, qsizetype limit);
    // Searches the held bytes; all of them when `last`, else those that have enough behind
    // them, keeping only the rest.
    void SearchHeld(bool last);

    const BytePattern& pattern_;
    Accept accept_;
    More more_;
    qsizetype pos_;      // where the next span starts
    QByteArray held_;    // bytes before pos_ whose matches are not settled yet
    qsizetype heldPos_;  // where held_ starts
    qsizetype resume_;   // no match starts before this: the end of the last one handed on
    bool over_ = false;
    ByteMatch match_;
};

// The first occurrence of `pattern` lying wholly within [from, to) of the `size` bytes at
// `text`, or -1. Patterns are at most 255 bytes. With wholeWord, a match counts only where
// neither the character before it nor the one after it is a letter or digit.
qsizetype FindBytes(const char* text, qsizetype size, qsizetype from, qsizetype to,
                    const QByteArray& pattern, bool matchCase, bool wholeWord, bool utf8 = false);

}  // namespace textedit
