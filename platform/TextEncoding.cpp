#include "platform/TextEncoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/HugePages.h"
#include "platform/LineBreaks.h"
#include "platform/Utf16Transcode.h"

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8MarkSize = 3;
constexpr qsizetype kUtf16MarkSize = 2;
// Stray bytes a UTF-8 file may have without valid multi-byte characters to vouch for it.
constexpr qsizetype kBytesPerStray = qsizetype{16} * 1024;
constexpr qsizetype kMultiBytePerStray = 8;
constexpr qsizetype kScanBlock = qsizetype{64} * 1024;
// Still undecided after this much and UTF-8 so far, a large file is scanned to its end in parts
// side by side.
constexpr qsizetype kScanAlone = qsizetype{1} << 20;
constexpr qsizetype kScanParts = 4;

bool StartsWith(const QByteArray& bytes, const char* prefix, qsizetype size) {
    return bytes.size() >= size && std::memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a lead byte starts: the sequence's length (0 for no sequence) and the range its second
// byte must lie in, which keeps out overlong forms, surrogates and code points beyond U+10FFFF.
struct Shape {
    int length;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

Shape ShapeOfLead(unsigned char b) {
    if (b < 0x80) return {1};
    if (b >= 0xC2 && b <= 0xDF) return {2};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {4};
    return {0};
}

constexpr quint64 kHighBits = 0x8080808080808080ULL;

quint64 Word(const char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The first byte above 0x7F in [p, stop), or stop. Most text is ASCII: sixteen bytes a step
// while it lasts, and a word with a byte above 0x7F says where that byte is.
const char* SkipAscii(const char* p, const char* stop) {
    if constexpr (std::endian::native == std::endian::little) {
        while (stop - p >= 16) {
            const quint64 first = Word(p) & kHighBits;
            const quint64 second = Word(p + 8) & kHighBits;
            if ((first | second) == 0) {
                p += 16;
                continue;
            }
            if (first != 0) return p + std::countr_zero(first) / 8;
            return p + 8 + std::countr_zero(second) / 8;
        }
    }
    while (p < stop && static_cast<unsigned char>(*p) < 0x80) ++p;
    return p;
}

// The bytes above 0x7F in [p, end), eight at a time: one lane a byte, summed before a lane
// could pass 255.
qsizetype CountHighBytes(const char* p, const char* end) {
    constexpr qsizetype kWordsPerSum = 255;
    constexpr quint64 kLaneOnes = 0x0101010101010101ULL;
    constexpr quint64 kPairMask = 0x00FF00FF00FF00FFULL;
    qsizetype count = 0;
    while (end - p >= 8) {
        const char* const stop = p + std::min<qsizetype>((end - p) / 8, kWordsPerSum) * 8;
        quint64 lanes = 0;
        for (; p < stop; p += 8) lanes += (Word(p) >> 7) & kLaneOnes;
        // Eight lanes of at most 255 to four of at most 510, then their sum.
        const quint64 pairs = (lanes & kPairMask) + ((lanes >> 8) & kPairMask);
        count += static_cast<qsizetype>((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; p < end; ++p) count += static_cast<unsigned char>(*p) >> 7;
    return count;
}

// Scans the sequences that start in [p, stop) one by one, as ScanUtf8Block does.
const char* ScanUtf8Sequences(const char* p, const char* stop, const char* end,
                              TextEncoding::Utf8Scan& scan, qsizetype& high) {
    for (p = SkipAscii(p, stop); p < stop; p = SkipAscii(p, stop)) {
        const int length = TextEncoding::Utf8SequenceLength(p, end);
        if (length == 0) {
            ++scan.stray;
            ++high;
            ++p;
        } else {
            ++scan.multiByte;
            high += length;
            p += length;
        }
    }
    return p;
}

#if defined(__SSE2__)
// The bytes of a 64-byte window by what they may be in UTF-8, one bit a byte.
struct Utf8Window {
    quint64 high = 0;                        // above 0x7F
    quint64 cont = 0;                        // 80..BF
    quint64 lead = 0;                        // C2..F4: starts a sequence of two to four bytes
    quint64 lead34 = 0;                      // E0..F4: of three or four
    quint64 lead4 = 0;                       // F0..F4: of four
    quint64 bad = 0;                         // C0, C1, F5..FF: never in UTF-8
    quint64 e0 = 0, ed = 0, f0 = 0, f4 = 0;  // leads whose second byte has a narrower range
    quint64 below90 = 0, belowA0 = 0;        // 80..8F, 80..9F
};

Utf8Window WindowAt(const char* p) {
    Utf8Window w;
    // Signed bytes: 0x80..0xFF are -128..-1.
    const auto in = [](__m128i v, int low, int high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    for (int shift = 0; shift < 64; shift += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
        const auto bits = [shift](__m128i m) {
            return static_cast<quint64>(static_cast<unsigned>(_mm_movemask_epi8(m))) << shift;
        };
        const quint64 high = bits(v);
        if (high == 0) continue;
        w.high |= high;
        w.cont |= bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)));
        const quint64 lead2 = bits(in(v, -62, -33));
        const quint64 lead3 = bits(in(v, -32, -17));
        const quint64 lead4 = bits(in(v, -16, -12));
        w.lead |= lead2 | lead3 | lead4;
        w.lead34 |= lead3 | lead4;
        w.lead4 |= lead4;
        if ((lead3 | lead4) != 0) {
            w.e0 |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))));
            w.ed |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED))));
            w.f0 |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xF0))));
            w.f4 |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xF4))));
        }
        w.below90 |= bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-112)));
        w.belowA0 |= bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-96)));
    }
    w.bad = w.high & ~w.cont & ~w.lead;
    return w;
}

// Whether the window is valid UTF-8 after `before`, the window ahead of it: every byte after a
// lead the continuation it needs, no other continuation, and no byte UTF-8 never holds.
bool ValidAfter(const Utf8Window& w, const Utf8Window& before) {
    const auto next = [](quint64 m, quint64 prior, int n) { return m << n | prior >> (64 - n); };
    const quint64 expected = next(w.lead, before.lead, 1) | next(w.lead34, before.lead34, 2) |
                             next(w.lead4, before.lead4, 3);
    const quint64 wrong = w.bad | (w.cont ^ expected) | (next(w.e0, before.e0, 1) & w.belowA0) |
                          (next(w.ed, before.ed, 1) & ~w.belowA0) |
                          (next(w.f0, before.f0, 1) & w.below90) |
                          (next(w.f4, before.f4, 1) & ~w.below90);
    return wrong == 0;
}

// The bits set, without a call out where the processor has no instruction for it.
int BitCount(quint64 x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Valid UTF-8, the usual case, 64 bytes a step from p towards stop: each window counted by its
// leads and high bytes, as the sequence by sequence scan would count it. Returns where that
// scan is to go on: the start of a sequence, the window's end or before.
const char* ScanValidUtf8(const char* p, const char* stop, TextEncoding::Utf8Scan& scan,
                          qsizetype& high) {
    Utf8Window before;
    while (stop - p >= 64) {
        const Utf8Window w = WindowAt(p);
        if (!ValidAfter(w, before)) break;
        scan.multiByte += BitCount(w.lead);
        high += BitCount(w.high);
        before = w;
        p += 64;
    }
    // A sequence still open at the last window's end is left to the sequence scan, uncounted.
    if (((before.lead >> 63) | (before.lead34 >> 62) | (before.lead4 >> 61)) != 0) {
        const int back = std::countl_zero(before.lead) + 1;
        p -= back;
        --scan.multiByte;
        high -= back;
    }
    return p;
}
#endif

// Scans the sequences that start in [p, stop), which may end as far as end; returns where the
// next one starts. `high` counts the bytes above 0x7F scanned.
const char* ScanUtf8Block(const char* p, const char* stop, const char* end,
                          TextEncoding::Utf8Scan& scan, qsizetype& high) {
#if defined(__SSE2__)
    // Sequence by sequence only around what is not valid, a few windows at a time.
    constexpr qsizetype kSlowPart = 128;
    while (p < stop) {
        p = ScanValidUtf8(p, stop, scan, high);
        p = ScanUtf8Sequences(p, stop - p > kSlowPart ? p + kSlowPart : stop, end, scan, high);
    }
    return p;
#else
    return ScanUtf8Sequences(p, stop, end, scan, high);
#endif
}

// Counts the sequences of [p, end) as one scan from p would, in parts on threads of their own.
// A part starts at a byte that is no continuation: any scan from before reaches that byte, since
// a sequence holds no such byte but its first, so the parts' counts add up.
TextEncoding::Utf8Scan ScanUtf8InParts(const char* p, const char* end) {
    std::array<const char*, kScanParts + 1> starts{};
    starts[0] = p;
    for (qsizetype i = 1; i < kScanParts; ++i) {
        const char* s =
            std::max(starts[static_cast<size_t>(i - 1)], p + (end - p) * i / kScanParts);
        while (s < end && IsContinuation(static_cast<unsigned char>(*s))) ++s;
        starts[static_cast<size_t>(i)] = s;
    }
    starts[kScanParts] = end;
    std::array<TextEncoding::Utf8Scan, kScanParts> scans{};
    const auto scanPart = [&](size_t i) {
        qsizetype high = 0;
        ScanUtf8Block(starts[i], starts[i + 1], end, scans[i], high);
    };
    std::array<std::thread, kScanParts - 1> threads;
    size_t started = 0;
    try {
        for (; started < threads.size(); ++started)
            threads[started] = std::thread(scanPart, started + 1);
    } catch (const std::system_error&) {
        // No thread to be had: the rest is scanned here.
    }
    scanPart(0);
    for (size_t i = started + 1; i < kScanParts; ++i) scanPart(i);
    for (size_t i = 0; i < started; ++i) threads[i].join();
    TextEncoding::Utf8Scan total;
    for (const TextEncoding::Utf8Scan& part : scans) {
        total.multiByte += part.multiByte;
        total.stray += part.stray;
    }
    return total;
}

// UTF-8 apart from at most a few stray bytes: the rule that tells it from Windows-1252. The
// size counts no line break, so a file saved in another style of break reads the same.
bool IsMostlyUtf8(const TextEncoding::Utf8Scan& scan, const char* data, qsizetype size) {
    if (scan.stray == 0) return true;
    if (scan.multiByte >= kMultiBytePerStray * scan.stray) return true;
    // Too many stray bytes for the whole size: the line breaks need no counting.
    if (scan.stray * kBytesPerStray > size) return false;
    const qsizetype breaks =
        std::count(data, data + size, '\r') + std::count(data, data + size, '\n');
    return scan.stray * kBytesPerStray <= size - breaks;
}

// Text is mostly ASCII, and most of it needs no more than a copy: the runs of it are found, and
// widened or narrowed, sixteen bytes or eight code units at a time where SSE2 is there.

// The length of the run at p of ASCII bytes that stand for themselves: up to the first byte of
// 0x80 or more, the first CR, and with `nul` the first NUL.
qsizetype PlainBytes(const char* const p, const char* const end, bool nul) {
    const char* q = p;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; end - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        __m128i stop = _mm_cmpeq_epi8(v, cr);
        if (nul) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, zero));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, stop)));
        if (mask != 0) return q - p + std::countr_zero(mask);
    }
#endif
    while (q < end && static_cast<unsigned char>(*q) < 0x80 && *q != '\r' && (*q != 0 || !nul)) ++q;
    return q - p;
}

// The same for code units: up to the first of 0x80 or more, CR, LF, and with `nul` NUL.
qsizetype PlainUnits(const char16_t* const p, const char16_t* const end, bool nul) {
    const char16_t* q = p;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; end - q >= 8; q += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf));
        if (nul) stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, zero));
        stop = _mm_or_si128(stop, _mm_andnot_si128(ascii, _mm_cmpeq_epi16(v, v)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask != 0) return q - p + std::countr_zero(mask) / 2;
    }
#endif
    while (q < end && *q < 0x80 && *q != u'\r' && *q != u'\n' && (*q != 0 || !nul)) ++q;
    return q - p;
}

// ASCII bytes as code units, and back.
void Widen(const char* p, qsizetype n, char16_t* dst) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < n; ++i) dst[i] = static_cast<unsigned char>(p[i]);
}

void Narrow(const char16_t* p, qsizetype n, char* dst) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; n - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n; ++i) dst[i] = static_cast<char>(p[i]);
}

// Writes the UTF-8 form of a code point; returns the end.
char* PutUtf8(char32_t c, char* dst) {
    if (c < 0x80) {
        *dst++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *dst++ = static_cast<char>(0xC0 | c >> 6);
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *dst++ = static_cast<char>(0xE0 | c >> 12);
        *dst++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *dst++ = static_cast<char>(0xF0 | c >> 18);
        *dst++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *dst++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return dst;
}

// The characters of the buffer's bytes as UTF-16 code units.
struct Utf16Writer {
    char16_t* dst;
    void Ascii(const char* p, qsizetype n) {
        Widen(p, n, dst);
        dst += n;
    }
    void Char(char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            *dst++ = QChar::highSurrogate(c);
            *dst++ = QChar::lowSurrogate(c);
        } else {
            *dst++ = static_cast<char16_t>(c);
        }
    }
    void Sequence(const char* p, int length) { Char(TextEncoding::DecodeUtf8(p, length)); }
};

// The same as UTF-8: a valid sequence is copied as it is.
struct Utf8Writer {
    char* dst;
    void Ascii(const char* p, qsizetype n) {
        std::memcpy(dst, p, static_cast<size_t>(n));
        dst += n;
    }
    void Char(char32_t c) { dst = PutUtf8(c, dst); }
    void Sequence(const char* p, int length) { Ascii(p, length); }
};

// Every character of the buffer's bytes through the writer, in one pass: the code page's
// character of each byte, or each valid UTF-8 sequence and a U+FFFD for each stray byte; with
// the breaks converted, each CR LF as one LF.
template <class Writer>
void DecodeBuffer(const QByteArray& bytes, bool codePage, bool lfBreaks, Writer& out) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    const auto& chars = CodePage::Chars();
    while (p < end) {
        // ASCII is itself in every form, except NUL, which the code page shows as its stand-in,
        // and CR, which may start a CR LF.
        const qsizetype run = PlainBytes(p, end, codePage);
        out.Ascii(p, run);
        p += run;
        if (p == end) break;
        if (*p == '\r') {
            const bool crLf = lfBreaks && LineBreakLength(p, end) == 2;
            out.Ascii(crLf ? "\n" : "\r", 1);
            p += crLf ? 2 : 1;
        } else if (codePage) {
            out.Char(chars[static_cast<unsigned char>(*p++)]);
        } else if (const int length = TextEncoding::Utf8SequenceLength(p, end); length > 0) {
            out.Sequence(p, length);
            p += length;
        } else {
            out.Char(QChar::ReplacementCharacter);
            ++p;
        }
    }
}

}  // namespace

namespace TextEncoding {

int Utf8SequenceLength(const char* p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const Shape shape = ShapeOfLead(s[0]);
    if (shape.length <= 1) return shape.length;
    if (end - p < shape.length || s[1] < shape.secondLow || s[1] > shape.secondHigh) return 0;
    for (int i = 2; i < shape.length; ++i) {
        if (!IsContinuation(s[i])) return 0;
    }
    return shape.length;
}

Utf8Scan ScanUtf8(const char* data, qsizetype size) {
    Utf8Scan scan;
    qsizetype high = 0;
    ScanUtf8Block(data, data + size, data + size, scan, high);
    return scan;
}

FileEncoding DetectEncoding(const QByteArray& file) {
    FileEncoding result;
    if (StartsWith(file, "\xFF\xFE", kUtf16MarkSize) || StartsWith(file, "\xFE\xFF", 2)) {
        result.encoding = file[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        result.byteOrderMark = true;
        if (file.size() % 2 != 0) result.oddByte = file.right(1);
        return result;
    }
    const bool mark = StartsWith(file, kUtf8Mark, kUtf8MarkSize);
    const qsizetype skip = mark ? kUtf8MarkSize : 0;
    const char* const begin = file.constData() + skip;
    const char* const end = file.constData() + file.size();
    const qsizetype size = end - begin;
    // Every valid multi-byte character holds at least two bytes above 0x7F, and every stray
    // byte is one: what is left of them bounds what the rest of the file can still change.
    const qsizetype highTotal = CountHighBytes(begin, end);
    Utf8Scan scan;
    qsizetype highSeen = 0;
    for (const char* p = begin; p < end && highSeen < highTotal;) {
        if (p - begin >= kScanAlone && end - p > kScanAlone &&
            scan.multiByte >= kMultiBytePerStray * scan.stray) {
            // UTF-8 so far, but not for certain: the rest is counted to its end, as fast as may
            // be. (Windows-1252 is told by its first stray bytes, and on its own.)
            const TextEncoding::Utf8Scan rest = ScanUtf8InParts(p, end);
            scan.multiByte += rest.multiByte;
            scan.stray += rest.stray;
            break;
        }
        p = ScanUtf8Block(p, end - p > kScanBlock ? p + kScanBlock : end, end, scan, highSeen);
        const qsizetype highLeft = highTotal - highSeen;
        // UTF-8 for certain: were every byte above 0x7F left a stray one, the valid multi-byte
        // characters would still outnumber them eight to one.
        if (scan.multiByte >= kMultiBytePerStray * (scan.stray + highLeft)) break;
        // Windows-1252 for certain once neither way to UTF-8 remains open: the rest of the
        // file, all its bytes above 0x7F in two-byte characters, could not outnumber the stray
        // bytes eight to one, and there are too many of them for the file's size.
        if (scan.multiByte + highLeft / 2 < kMultiBytePerStray * scan.stray &&
            scan.stray * kBytesPerStray > size) {
            break;
        }
    }
    if (IsMostlyUtf8(scan, begin, size)) {
        result.byteOrderMark = mark;
        return result;
    }
    result.encoding = Encoding::Windows1252;
    return result;
}

QByteArray DecodeToBuffer(const QByteArray& file, const FileEncoding& encoding) {
    switch (encoding.encoding) {
        case Encoding::Windows1252:
            return file;
        case Encoding::Utf8:
            return encoding.byteOrderMark ? file.mid(kUtf8MarkSize) : file;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            break;
    }
    const qsizetype units = (file.size() - kUtf16MarkSize) / 2;
    if (units <= 0) return QByteArray();
    return Utf16Transcode::ToUtf8(file.constData() + kUtf16MarkSize, units,
                                  encoding.encoding == Encoding::Utf16Be);
}

QByteArray EncodeFromBuffer(const QByteArray& buffer, const FileEncoding& encoding) {
    TFileEncoder encoder(encoding);
    if (!encoder.Transcodes()) {
        const QByteArray prefix = encoder.Prefix();
        return prefix.isEmpty() ? buffer : prefix + buffer;
    }
    QByteArray out = encoder.Prefix();
    const qsizetype head = out.size();
    out.resize(head + TFileEncoder::MaxOutput(buffer.size()));
    char* const end = encoder.Convert(buffer.constData(), buffer.size(), out.data() + head);
    out.truncate(encoder.Finish(end) - out.constData());
    return out + encoder.Suffix();
}

TFileEncoder::TFileEncoder(const FileEncoding& encoding) : encoding_(encoding) {
    if (encoding.encoding == Encoding::Utf16Le || encoding.encoding == Encoding::Utf16Be) {
        utf16_.emplace(encoding.encoding == Encoding::Utf16Be);
    }
}

QByteArray TFileEncoder::Prefix() const {
    switch (encoding_.encoding) {
        case Encoding::Windows1252:
            return {};
        case Encoding::Utf8:
            return encoding_.byteOrderMark ? QByteArray(kUtf8Mark) : QByteArray();
        case Encoding::Utf16Le:
            return QByteArrayLiteral("\xFF\xFE");
        case Encoding::Utf16Be:
            break;
    }
    return QByteArrayLiteral("\xFE\xFF");
}

QByteArray EncodeEntered(const QString& text, Encoding encoding, Breaks breaks) {
    const bool codePage = encoding == Encoding::Windows1252;
    const bool crLf = breaks == Breaks::Converted;
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = p + text.size();
    // The most a code unit becomes: three bytes in UTF-8 (a pair makes four of two), one in the
    // code page, two for a break made CR LF. Room never touched costs no memory.
    QByteArray out(text.size() * (codePage ? (crLf ? 2 : 1) : 3), Qt::Uninitialized);
    char* dst = out.data();
    PreferHugePages(dst, out.size());
    while (p < end) {
        // ASCII is itself in every form, except NUL, which the code page lacks, and the breaks.
        const qsizetype run = PlainUnits(p, end, codePage);
        Narrow(p, run, dst);
        p += run;
        dst += run;
        if (p == end) break;
        const char16_t c = *p;
        if (c == u'\r' || c == u'\n') {
            if (crLf) {
                p += LineBreakLength(p, end);
                *dst++ = '\r';
                *dst++ = '\n';
            } else {
                *dst++ = static_cast<char>(*p++);
            }
        } else if (QChar::isHighSurrogate(c) && end - p >= 2 && QChar::isLowSurrogate(p[1])) {
            // One character outside the Basic Multilingual Plane: one '?' in the code page.
            if (codePage) {
                *dst++ = '?';
            } else {
                dst = PutUtf8(QChar::surrogateToUcs4(c, p[1]), dst);
            }
            p += 2;
        } else if (codePage) {
            *dst++ = CodePage::EnteredByte(c);
            ++p;
        } else {
            dst = PutUtf8(QChar::isSurrogate(c) ? char32_t{QChar::ReplacementCharacter} : c, dst);
            ++p;
        }
    }
    out.truncate(dst - out.constData());
    out.squeeze();  // gives back the room left over in place
    return out;
}

QString ToString(const QByteArray& buffer, Encoding encoding, Breaks breaks) {
    // A byte is at most one code unit (a four-byte sequence makes two). A U+FEFF at the start
    // is text here: the file's own mark is never in the buffer.
    QString out(buffer.size(), Qt::Uninitialized);
    PreferHugePages(out.data(), out.size() * qsizetype{sizeof(QChar)});
    Utf16Writer writer{reinterpret_cast<char16_t*>(out.data())};
    DecodeBuffer(buffer, encoding == Encoding::Windows1252, breaks == Breaks::Converted, writer);
    out.truncate(writer.dst - reinterpret_cast<const char16_t*>(out.constData()));
    out.squeeze();
    return out;
}

QByteArray ToUtf8(const QByteArray& buffer, Encoding encoding, Breaks breaks) {
    // A byte is at most three of UTF-8: a character of the code page, a stray byte's U+FFFD.
    QByteArray out(buffer.size() * 3, Qt::Uninitialized);
    PreferHugePages(out.data(), out.size());
    Utf8Writer writer{out.data()};
    DecodeBuffer(buffer, encoding == Encoding::Windows1252, breaks == Breaks::Converted, writer);
    out.truncate(writer.dst - out.constData());
    out.squeeze();
    return out;
}

}  // namespace TextEncoding
