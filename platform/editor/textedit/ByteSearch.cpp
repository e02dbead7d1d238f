#include "platform/editor/textedit/ByteSearch.h"

#include <QChar>
#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/TextEncoding.h"
#include "platform/TextRules.h"

namespace textedit {

const ByteClasses& ByteClasses::Get() {
    static const ByteClasses classes = [] {
        ByteClasses c;
        for (int b = 0; b < 256; ++b) {
            const QChar ch = CodePage::ToChar(static_cast<unsigned char>(b));
            int folded = CodePage::ToByte(QChar(ch.toCaseFolded()));
            if (folded < 0) folded = CodePage::ToByte(QChar(ch.toLower()));
            c.fold[b] = static_cast<unsigned char>(folded < 0 ? b : folded);
        }
        return c;
    }();
    return classes;
}

namespace {

// The longest pattern searched for.
constexpr qsizetype kMaxPattern = 255;
// A byte of UTF-8 text that is no part of a valid sequence stands for itself only: as a
// "character" it is this mark with the byte, which no code point has.
constexpr char32_t kStray = 0x8000'0000;
// A quick scan tests at most this many bytes at one place, and this many match lengths.
constexpr size_t kScanBytes = 4;
constexpr size_t kScanLengths = 3;

// Unicode's simple case folding: one character for one, never several.
char32_t Fold(char32_t c) { return QChar::toCaseFolded(c); }

// The characters that fold to `folded`, itself included when it folds to itself.
const std::vector<char32_t>& Variants(char32_t folded) {
    static const std::unordered_map<char32_t, std::vector<char32_t>> variants = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> v;
        // Case mappings end below U+20000.
        for (char32_t c = 0; c < 0x20000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            const char32_t f = Fold(c);
            if (f != c) v[f].push_back(c);
        }
        for (auto& [f, list] : v) {
            if (Fold(f) == f) list.push_back(f);
            std::sort(list.begin(), list.end());
        }
        return v;
    }();
    static const std::vector<char32_t> none;
    const auto it = variants.find(folded);
    return it == variants.end() ? none : it->second;
}

QByteArray Utf8Of(char32_t c) {
    if (c & kStray) return QByteArray(1, static_cast<char>(c & 0xFF));
    return QString::fromUcs4(&c, 1).toUtf8();
}

// Every character that folds to `folded`, as UTF-8; a stray byte is only itself.
std::vector<QByteArray> FormsOf(char32_t folded) {
    std::vector<QByteArray> forms;
    if (!(folded & kStray)) {
        for (char32_t c : Variants(folded)) forms.push_back(Utf8Of(c));
    }
    if (forms.empty()) forms.push_back(Utf8Of(folded));
    return forms;
}

// The character at t[p] of UTF-8 text, folded, and its length.
char32_t FoldedCharAt(const unsigned char* t, qsizetype size, qsizetype p, int& length) {
    const unsigned char b = t[p];
    length = 1;
    if (b < 0x80) return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
    const auto* s = reinterpret_cast<const char*>(t);
    const int n = TextEncoding::Utf8SequenceLength(s + p, s + size);
    if (n == 0) return kStray | b;
    length = n;
    return Fold(TextEncoding::DecodeUtf8(s + p, n));
}

// Whether the UTF-8 character at [p, end), or the one ending just before p, is a letter or
// digit; a stray byte is neither.
bool Utf8WordAt(const char* p, const char* end) {
    const int n = TextEncoding::Utf8SequenceLength(p, end);
    if (n == 0) return false;
    return TextRules::IsWordChar(TextEncoding::DecodeUtf8(p, n));
}

bool Utf8WordBefore(const char* text, qsizetype start) {
    for (qsizetype from = start - 1; from >= std::max<qsizetype>(0, start - 4); --from) {
        if (TextEncoding::Utf8SequenceLength(text + from, text + start) == start - from)
            return Utf8WordAt(text + from, text + start);
    }
    return false;
}

bool IsWholeWord(const char* text, qsizetype size, qsizetype start, qsizetype end, bool utf8) {
    if (utf8) {
        if (start > 0 && Utf8WordBefore(text, start)) return false;
        return end >= size || !Utf8WordAt(text + end, text + size);
    }
    if (start > 0 && TextRules::IsWordByte(text[start - 1])) return false;
    return end >= size || !TextRules::IsWordByte(text[end]);
}

#ifdef __SSE2__
// Lanes set where the byte at p + lane is one of the `count` bytes.
template <size_t kCount>
__m128i OneOf(const unsigned char* p, const __m128i* bytes, size_t count = kCount) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_cmpeq_epi8(v, bytes[0]);
    for (size_t i = 1; i < count; ++i) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, bytes[i]));
    return m;
}

// The quick scan's test of one byte set.
struct LaneTest {
    __m128i bytes[kScanBytes] = {};  // NOLINT(*-avoid-c-arrays): std::array drops alignment
    size_t count = 0;                // 0: the test passes every byte
    LaneTest(const std::vector<unsigned char>& list, bool use) {
        if (!use || list.size() > kScanBytes) return;
        for (unsigned char b : list) bytes[count++] = _mm_set1_epi8(static_cast<char>(b));
    }
};

// Thirty-two starts at a time from `at` up to `stop`, where almost always none passes; the
// lanes that pass are compared in full. `at` is left where the scan stopped.
template <class Passing, class Verify>
ByteMatch ScanBy32(qsizetype& at, qsizetype stop, Passing passing, Verify verify) {
    constexpr qsizetype kStep = 32;
    for (; at + kStep <= stop; at += kStep) {
        const __m128i low = passing(at);
        const __m128i high = passing(at + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) continue;
        auto lanes = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                     (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
        while (lanes != 0) {
            const qsizetype start = at + std::countr_zero(lanes);
            const qsizetype end = verify(start);
            if (end >= 0) return {start, end};
            lanes &= lanes - 1;
        }
    }
    return {};
}

// The same for a match of one length: its first byte one of kFirst, its last one of kLast.
template <size_t kFirst, size_t kLast, class Verify>
ByteMatch ScanOneLength(const unsigned char* t, qsizetype& at, qsizetype stop, qsizetype lastAt,
                        const LaneTest& first, const LaneTest& last, Verify verify) {
    return ScanBy32(
        at, stop,
        [&](qsizetype p) {
            return _mm_and_si128(OneOf<kFirst>(t + p, first.bytes),
                                 OneOf<kLast>(t + p + lastAt, last.bytes));
        },
        verify);
}

// ScanOneLength with its counts fixed at compile time, for the usual patterns: one place to
// test, one to three bytes at each. False when the counts are not among them.
template <class Verify>
bool ScanFixedCounts(size_t f, size_t l, const unsigned char* t, qsizetype& at, qsizetype stop,
                     qsizetype lastAt, const LaneTest& first, const LaneTest& last, Verify verify,
                     ByteMatch& m) {
    return [&]<size_t... kI>(std::index_sequence<kI...>) {
        return (
            (f == kI / 3 + 1 && l == kI % 3 + 1 &&
             (m = ScanOneLength<kI / 3 + 1, kI % 3 + 1>(t, at, stop, lastAt, first, last, verify),
              true)) ||
            ...);
    }
    (std::make_index_sequence<9>{});
}
#endif

}  // namespace

void BytePattern::ByteSet::Add(unsigned char b) {
    if (has[b]) return;
    has[b] = true;
    list.push_back(b);
}

BytePattern::BytePattern(const QByteArray& pattern, bool matchCase, bool utf8) {
    if (pattern.isEmpty() || pattern.size() > kMaxPattern) return;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(pattern[i]); };
    if (!matchCase && utf8) {
        PrepareUnicode(pattern);
        return;
    }
    minLength_ = maxLength_ = pattern.size();
    lengths_ = {pattern.size()};
    const qsizetype lastAt = pattern.size() - 1;
    if (matchCase) {
        mode_ = Mode::Exact;
        bytes_ = pattern;
        first_.Add(byte(0));
        last_.Add(byte(lastAt));
        return;
    }
    // The code page folds byte by byte.
    mode_ = Mode::CodePage;
    const auto& fold = ByteClasses::Get().fold;
    bytes_.resize(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) bytes_[i] = static_cast<char>(fold[byte(i)]);
    for (int b = 0; b < 256; ++b) {
        if (fold[b] == static_cast<unsigned char>(bytes_[0])) first_.Add(b);
        if (fold[b] == static_cast<unsigned char>(bytes_[lastAt])) last_.Add(b);
    }
}

void BytePattern::PrepareUnicode(const QByteArray& pattern) {
    mode_ = Mode::Unicode;
    const auto* t = reinterpret_cast<const unsigned char*>(pattern.constData());
    std::vector<qsizetype> lengths{0};  // the lengths of a match of the characters so far
    // The opening characters whose forms are all of one length: a match's bytes there lie at
    // the same places whatever the case.
    bool opening = true;
    qsizetype openingLength = 0;
    int openingCharacters = 0;
    ByteSet openingLast;
    std::vector<QByteArray> openingForms;  // of the first character
    for (qsizetype p = 0; p < pattern.size();) {
        int n = 0;
        const char32_t f = FoldedCharAt(t, pattern.size(), p, n);
        p += n;
        const std::vector<QByteArray> forms = FormsOf(f);
        qsizetype shortest = kMaxPattern * 4;
        qsizetype longest = 0;
        ByteSet ends;
        std::vector<qsizetype> next;
        if (folded_.size() == 1) AddSecondBytes(openingForms, &forms);
        if (folded_.empty()) openingForms = forms;
        for (const QByteArray& form : forms) {
            if (folded_.empty()) first_.Add(static_cast<unsigned char>(form.front()));
            ends.Add(static_cast<unsigned char>(form.back()));
            shortest = std::min(shortest, form.size());
            longest = std::max(longest, form.size());
            for (qsizetype l : lengths) next.push_back(l + form.size());
        }
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        lengths = std::move(next);
        minLength_ += shortest;
        maxLength_ += longest;
        folded_.push_back(f);
        opening = opening && shortest == longest;
        if (opening) {
            openingLength += shortest;
            ++openingCharacters;
            openingLast = ends;
        }
        if (p == pattern.size()) last_ = std::move(ends);
    }
    if (folded_.size() == 1) AddSecondBytes(openingForms, nullptr);
    // The quick scan tests a match's last byte at each of the few lengths a match can have;
    // where it can have many, the last byte of the opening characters, two or more.
    if (lengths.size() <= kScanLengths) {
        lengths_ = std::move(lengths);
    } else if (openingCharacters >= 2) {
        lengths_ = {openingLength};
        last_ = std::move(openingLast);
    }
}

void BytePattern::AddSecondBytes(const std::vector<QByteArray>& firstForms,
                                 const std::vector<QByteArray>* secondForms) {
    for (const QByteArray& form : firstForms) {
        if (form.size() >= 2) {
            second_.Add(static_cast<unsigned char>(form[1]));
            continue;
        }
        if (!secondForms) {  // a match of one byte: there is no second to test
            second_ = ByteSet();
            return;
        }
        for (const QByteArray& next : *secondForms)
            second_.Add(static_cast<unsigned char>(next[0]));
    }
}

qsizetype BytePattern::MatchAt(const unsigned char* t, qsizetype size, qsizetype at) const {
    switch (mode_) {
        case Mode::Exact:
            if (size - at < bytes_.size()) return -1;
            return std::memcmp(t + at, bytes_.constData(), static_cast<size_t>(bytes_.size())) == 0
                       ? at + bytes_.size()
                       : -1;
        case Mode::CodePage: {
            if (size - at < bytes_.size()) return -1;
            const auto& fold = ByteClasses::Get().fold;
            for (qsizetype i = 0; i < bytes_.size(); ++i) {
                if (fold[t[at + i]] != static_cast<unsigned char>(bytes_[i])) return -1;
            }
            return at + bytes_.size();
        }
        case Mode::Unicode:
            break;
    }
    qsizetype p = at;
    for (char32_t f : folded_) {
        if (p >= size) return -1;
        int n = 0;
        if (FoldedCharAt(t, size, p, n) != f) return -1;
        p += n;
    }
    return p;
}

bool BytePattern::Candidate(const unsigned char* t, qsizetype size, qsizetype at) const {
    if (!first_.has[t[at]]) return false;
    if (!second_.list.empty() && (at + 1 >= size || !second_.has[t[at + 1]])) return false;
    if (lengths_.empty()) return true;
    return std::any_of(lengths_.begin(), lengths_.end(),
                       [&](qsizetype l) { return at + l <= size && last_.has[t[at + l - 1]]; });
}

ByteMatch BytePattern::FindIn(const char* text, qsizetype size, qsizetype from,
                              qsizetype startLimit) const {
    if (Empty()) return {};
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const qsizetype limit = std::min(startLimit, size - minLength_ + 1);
    qsizetype at = std::max<qsizetype>(from, 0);
    const ByteMatch m = QuickScan(t, size, at, limit);
    if (m.Found()) return m;
    // What the quick scan leaves, one start at a time.
    for (; at < limit; ++at) {
        if (!Candidate(t, size, at)) continue;
        const qsizetype end = MatchAt(t, size, at);
        if (end >= 0) return {at, end};
    }
    return {};
}

ByteMatch BytePattern::QuickScan(const unsigned char* t, qsizetype size, qsizetype& at,
                                 qsizetype limit) const {
#ifdef __SSE2__
    // A quick scan first: a match's first byte and its last (for each length a match can
    // have) must be among the bytes a match has there, in either case; the few places that
    // pass are compared in full.
    const LaneTest firstTest(first_.list, true);
    const LaneTest secondTest(second_.list, !second_.list.empty());
    const LaneTest lastTest(last_.list, !lengths_.empty());
    const qsizetype reach =
        std::max<qsizetype>(lengths_.empty() ? 0 : lengths_.back() - 1, secondTest.count ? 1 : 0);
    const qsizetype stop = std::min(limit, size - reach);
    const auto verify = [&](qsizetype start) { return MatchAt(t, size, start); };
    ByteMatch m;
    const size_t f = firstTest.count;
    const size_t l = lastTest.count;
    // The usual cases, one place to test, up to three bytes at each: their counts fixed.
    const bool fixed = lengths_.size() == 1 && f >= 1 && f <= 3 && l >= 1 && l <= 3 &&
                       ScanFixedCounts(f, l, t, at, stop, reach, firstTest, lastTest, verify, m);
    if (!fixed) {
        const __m128i every = _mm_set1_epi8(-1);
        const size_t s2 = secondTest.count;
        const auto passing = [&](qsizetype p) {
            __m128i firstLanes = f ? OneOf<1>(t + p, firstTest.bytes, f) : every;
            if (s2)
                firstLanes = _mm_and_si128(firstLanes, OneOf<1>(t + p + 1, secondTest.bytes, s2));
            if (!l) return firstLanes;
            __m128i lastLanes = _mm_setzero_si128();
            for (qsizetype length : lengths_) {
                lastLanes =
                    _mm_or_si128(lastLanes, OneOf<1>(t + p + length - 1, lastTest.bytes, l));
            }
            return _mm_and_si128(firstLanes, lastLanes);
        };
        m = ScanBy32(at, stop, passing, verify);
    }
    return m;
#else
    (void)t, (void)size, (void)at, (void)limit;
    return {};
#endif
}

qsizetype FindBytes(const char* text, qsizetype size, qsizetype from, qsizetype to,
                    const QByteArray& pattern, bool matchCase, bool wholeWord, bool utf8) {
    const BytePattern prepared(pattern, matchCase, utf8);
    to = std::min(to, size);
    if (prepared.Empty() || from < 0 || to - from < prepared.MinLength()) return -1;
    SpanSearch::Accept accept;
    if (wholeWord) {
        accept = [&](qsizetype start, qsizetype end) {
            return IsWholeWord(text, size, start, end, utf8);
        };
    }
    SpanSearch search(prepared, from, std::move(accept));
    search.Feed(text + from, to - from);
    return search.Finish().start;
}

}  // namespace textedit
