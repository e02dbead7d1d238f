#include "platform/Utf16Transcode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/HugePages.h"
#include "platform/InParts.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A text of more units than this is made UTF-8 in parts on threads.
constexpr qsizetype kPartedUnits = qsizetype(4) << 20;
constexpr size_t kParts = 4;

bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char32_t UnitAt(const unsigned char* p, bool bigEndian) {
    return bigEndian ? char32_t(p[0] << 8 | p[1]) : char32_t(p[1] << 8 | p[0]);
}

// Appends the UTF-8 form of a code point, a lone surrogate included.
char* PutUtf8(char* dst, char32_t c) {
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

char* PutUnit(char* dst, char32_t u, bool bigEndian) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    *dst++ = bigEndian ? hi : lo;
    *dst++ = bigEndian ? lo : hi;
    return dst;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the sequence at p and its length, surrogates accepted (as this file
// writes them); length 0 when p starts no such sequence.
int ReadSequence(const unsigned char* p, const unsigned char* end, char32_t& c) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int length = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(p[i])) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    return c >= min && c <= 0x10FFFF ? length : 0;
}

// The length of the sequence a lead byte starts, 1 for any byte that starts none.
int LeadLength(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// True when the eight bytes at p are all ASCII.
bool EightAscii(const unsigned char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Writes the eight units at p as ASCII to dst when each is below 0x80, as the most of a text in
// a Latin script are; false, writing nothing, when one is not.
bool PutEightAsciiUnits(const unsigned char* p, char* dst, bool bigEndian) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (bigEndian) v = _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    return true;
#else
    (void)p;
    (void)dst;
    (void)bigEndian;
    return false;
#endif
}

// Writes the units of the sequence at p, which has a byte at least, and returns its length:
// one byte as U+FFFD when p starts no sequence before end.
int PutSequence(const unsigned char* p, const unsigned char* end, char*& dst, bool bigEndian) {
    char32_t c = 0;
    const int length = ReadSequence(p, end, c);
    if (length == 0) {
        dst = PutUnit(dst, kReplacement, bigEndian);
        return 1;
    }
    if (c >= 0x10000) {
        dst = PutUnit(dst, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        dst = PutUnit(dst, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    } else {
        dst = PutUnit(dst, c, bigEndian);
    }
    return length;
}

// Writes the units [from, to) at p as UTF-8 to dst, which has room for three bytes a unit;
// returns the end of what it wrote. A pair split by `to` is two lone surrogates.
char* UnitsToUtf8(const unsigned char* p, qsizetype from, qsizetype to, char* dst, bool bigEndian) {
    for (qsizetype i = from; i < to; ++i) {
        while (to - i >= 8 && PutEightAsciiUnits(p + 2 * i, dst, bigEndian)) {
            i += 8;
            dst += 8;
        }
        if (i == to) break;
        const char32_t u = UnitAt(p + 2 * i, bigEndian);
        if (IsHigh(u) && i + 1 < to) {
            const char32_t next = UnitAt(p + 2 * (i + 1), bigEndian);
            if (IsLow(next)) {
                dst = PutUtf8(dst, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        dst = PutUtf8(dst, u);
    }
    return dst;
}

// Gives the memory of [from, to) back to the system, in the whole blocks of 2 MiB (a huge page)
// it holds; what is given back reads as zeros after. Returns where the memory kept starts.
const unsigned char* GiveBack(const unsigned char* from, const unsigned char* to) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    constexpr std::uintptr_t kBlock = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t begin = (at + kBlock - 1) & ~(kBlock - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(kBlock - 1);
    if (end <= begin) return from;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of a block within the text
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return from + (end - at);
#else
    (void)to;
    return from;
#endif
}

// UnitsToUtf8 a stretch at a time, the memory of each stretch's units given back once it is
// written: the units in [from, to) are the caller's to give up, and the memory of its text
// then holds it about once rather than twice.
char* UnitsToUtf8GivingBack(const unsigned char* p, qsizetype from, qsizetype to, char* dst,
                            bool bigEndian) {
    constexpr qsizetype kStretch = qsizetype{2} << 20;  // units: 4 MiB of them
    const unsigned char* kept = p + 2 * from;
    for (qsizetype at = from; at < to;) {
        qsizetype end = std::min(to, at + kStretch);
        // A pair stays in one stretch, as it would be in one call.
        if (end < to && IsHigh(UnitAt(p + 2 * (end - 1), bigEndian)) &&
            IsLow(UnitAt(p + 2 * end, bigEndian)))
            ++end;
        dst = UnitsToUtf8(p, at, end, dst, bigEndian);
        kept = GiveBack(kept, p + 2 * end);
        at = end;
    }
    return dst;
}

// The bytes UnitsToUtf8 writes for the units [from, to) at p.
qsizetype Utf8Length(const unsigned char* p, qsizetype from, qsizetype to, bool bigEndian) {
    qsizetype length = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char32_t u = UnitAt(p + 2 * i, bigEndian);
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (IsHigh(u) && i + 1 < to && IsLow(UnitAt(p + 2 * (i + 1), bigEndian))) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

// ToUtf8 of `count` units at p; with `giveBack`, the memory of a large text's units goes back
// to the system as they are written.
QByteArray UnitsOfTextToUtf8(const unsigned char* p, qsizetype count, bool bigEndian,
                             bool giveBack) {
    if (count < kPartedUnits) {
        // At most three bytes a unit: a pair of units gives four.
        QByteArray out(count * 3, Qt::Uninitialized);
        out.truncate(UnitsToUtf8(p, 0, count, out.data(), bigEndian) - out.constData());
        return out;
    }
    // A large text in parts on threads of their own: first each part's length as UTF-8, then
    // each part written where it goes. A part never starts between the units of a pair.
    std::array<qsizetype, kParts + 1> starts{};
    for (size_t k = 1; k < kParts; ++k) {
        qsizetype at = count * static_cast<qsizetype>(k) / static_cast<qsizetype>(kParts);
        if (IsHigh(UnitAt(p + 2 * (at - 1), bigEndian)) && IsLow(UnitAt(p + 2 * at, bigEndian)))
            ++at;
        starts[k] = at;
    }
    starts[kParts] = count;
    std::array<qsizetype, kParts + 1> offsets{};
    RunInParts<kParts>(
        [&](size_t k) { offsets[k + 1] = Utf8Length(p, starts[k], starts[k + 1], bigEndian); });
    for (size_t k = 1; k <= kParts; ++k) offsets[k] += offsets[k - 1];
    QByteArray out;
    // Room for the breaks to become CR LF where they lie without a new block.
    out.reserve(offsets[kParts] + offsets[kParts] / 8 + 1);
    out.resize(offsets[kParts]);
    PreferHugePages(out.data(), out.size());
    char* const dst = out.data();
    // Each part reads only its own units, so each gives back only the memory of its own.
    RunInParts<kParts>([&](size_t k) {
        if (giveBack) {
            UnitsToUtf8GivingBack(p, starts[k], starts[k + 1], dst + offsets[k], bigEndian);
        } else {
            UnitsToUtf8(p, starts[k], starts[k + 1], dst + offsets[k], bigEndian);
        }
    });
    return out;
}

}  // namespace

namespace Utf16Transcode {

QByteArray ToUtf8(const char* data, qsizetype count, bool bigEndian) {
    return UnitsOfTextToUtf8(reinterpret_cast<const unsigned char*>(data), count, bigEndian, false);
}

QByteArray ToUtf8(QByteArray&& file, qsizetype from, qsizetype count, bool bigEndian) {
    const QByteArray held = std::move(file);
    // Memory shared with another array, or not the array's own, is left as it is.
    const bool giveBack = held.isDetached();
    return UnitsOfTextToUtf8(reinterpret_cast<const unsigned char*>(held.constData()) + from, count,
                             bigEndian, giveBack);
}

QByteArray FromUtf8(const QByteArray& utf8, bool bigEndian) {
    QByteArray out(TFromUtf8::MaxOutput(utf8.size()), Qt::Uninitialized);
    TFromUtf8 converter(bigEndian);
    char* const end = converter.Convert(utf8.constData(), utf8.size(), out.data());
    out.truncate(converter.Finish(end) - out.constData());
    return out;
}

char* TFromUtf8::WriteHeld(char* dst, bool atEnd) {
    int at = 0;
    while (at < heldSize_) {
        // A sequence the held bytes end in the middle of may go on in the next piece.
        if (!atEnd && LeadLength(held_[static_cast<size_t>(at)]) > heldSize_ - at) break;
        at += PutSequence(held_.data() + at, held_.data() + heldSize_, dst, bigEndian_);
    }
    std::memmove(held_.data(), held_.data() + at, static_cast<size_t>(heldSize_ - at));
    heldSize_ -= at;
    return dst;
}

char* TFromUtf8::Convert(const char* data, qsizetype size, char* dst) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    // The rest of a sequence the last piece began, one byte at a time: it holds no more
    // than a sequence.
    while (heldSize_ > 0 && p < end) {
        held_[static_cast<size_t>(heldSize_++)] = *p++;
        dst = WriteHeld(dst, false);
    }
    while (p < end) {
        // Most text is ASCII: eight bytes a step while it lasts.
        while (end - p >= 8 && EightAscii(p)) {
            for (int i = 0; i < 8; ++i) dst = PutUnit(dst, p[i], bigEndian_);
            p += 8;
        }
        if (p == end) break;
        if (LeadLength(*p) > end - p) {
            // Cut off by the end of the piece: held for the next one.
            heldSize_ = static_cast<int>(end - p);
            std::memcpy(held_.data(), p, static_cast<size_t>(heldSize_));
            break;
        }
        p += PutSequence(p, end, dst, bigEndian_);
    }
    return dst;
}

char* TFromUtf8::Finish(char* dst) { return WriteHeld(dst, true); }

}  // namespace Utf16Transcode
