// Checking bytes as UTF-8 and counting what they hold, as fast as the processor allows: valid
// stretches 64 bytes a step by table lookups (AVX2 or SSSE3, in Utf8ValidWindows), sequence by
// sequence around what is not valid, a large text in parts on threads.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/EncodingDetection.h"
#include "platform/InParts.h"
#include "platform/Utf8Sequence.h"
#include "platform/Utf8ValidWindows.h"

namespace {

using TextEncoding::Utf8Scan;

constexpr size_t kScanParts = 4;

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

// The bytes above 0x7F in [p, end): with SSE2 (always there on x86-64) a lane a byte, 64 bytes a
// step, summed before a lane could pass 255; else eight at a time in a word.
qsizetype HighBytes(const char* p, const char* end) {
    qsizetype count = 0;
#if defined(__x86_64__)
    constexpr qsizetype kStepsPerSum = 63;  // four a step
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 64) {
        const char* const stop = p + std::min<qsizetype>((end - p) / 64, kStepsPerSum) * 64;
        __m128i lanes = zero;
        for (; p < stop; p += 64) {
            const auto high = [p, zero](int at) {  // -1 in each lane of a byte above 0x7F
                return _mm_cmpgt_epi8(zero,
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
            };
            lanes = _mm_sub_epi8(lanes, _mm_add_epi8(_mm_add_epi8(high(0), high(16)),
                                                     _mm_add_epi8(high(32), high(48))));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#else
    constexpr qsizetype kWordsPerSum = 255;
    constexpr quint64 kLaneOnes = 0x0101010101010101ULL;
    constexpr quint64 kPairMask = 0x00FF00FF00FF00FFULL;
    while (end - p >= 8) {
        const char* const stop = p + std::min<qsizetype>((end - p) / 8, kWordsPerSum) * 8;
        quint64 lanes = 0;
        for (; p < stop; p += 8) lanes += (Word(p) >> 7) & kLaneOnes;
        // Eight lanes of at most 255 to four of at most 510, then their sum.
        const quint64 pairs = (lanes & kPairMask) + ((lanes >> 8) & kPairMask);
        count += static_cast<qsizetype>((pairs * 0x0001000100010001ULL) >> 48);
    }
#endif
    for (; p < end; ++p) count += static_cast<unsigned char>(*p) >> 7;
    return count;
}

// The same for a large file, in parts side by side.
qsizetype HighBytesInParts(const char* p, const char* end) {
    std::array<qsizetype, kScanParts> counts{};
    const qsizetype size = end - p;
    RunInParts<kScanParts>([&](size_t i) {
        const auto at = [&](size_t k) { return p + size * static_cast<qsizetype>(k) / kScanParts; };
        counts[i] = HighBytes(at(i), at(i + 1));
    });
    qsizetype total = 0;
    for (const qsizetype count : counts) total += count;
    return total;
}

// Scans the sequences that start in [p, stop) one by one, as ScanBlock does.
const char* ScanUtf8Sequences(const char* p, const char* stop, const char* end, Utf8Scan& scan,
                              qsizetype& high) {
    for (p = SkipAscii(p, stop); p < stop; p = SkipAscii(p, stop)) {
        const int length = Utf8Sequence::Length(p, end);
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

using Utf8ValidWindows::ValidScan;
using Utf8ValidWindows::ValidScanOf;

// The fastest check this processor has.
ValidScan ValidScanHere() {
    using EncodingDetection::Utf8Check;
    static const ValidScan scan =
        ValidScanOf(EncodingDetection::CanCheck(Utf8Check::Avx2)    ? Utf8Check::Avx2
                    : EncodingDetection::CanCheck(Utf8Check::Ssse3) ? Utf8Check::Ssse3
                                                                    : Utf8Check::Sequences);
    return scan;
}

// Scans the sequences that start in [p, stop), which may end as far as end; returns where the
// next one starts. `high` counts the bytes above 0x7F scanned.
const char* ScanBlock(ValidScan valid, const char* p, const char* stop, const char* end,
                      Utf8Scan& scan, qsizetype& high) {
    if (valid != nullptr) {
        // Sequence by sequence only around what is not valid, a few windows at a time.
        constexpr qsizetype kSlowPart = 128;
        while (p < stop) {
            p = valid(p, stop, scan, high);
            p = ScanUtf8Sequences(p, stop - p > kSlowPart ? p + kSlowPart : stop, end, scan, high);
        }
        return p;
    }
    return ScanUtf8Sequences(p, stop, end, scan, high);
}

// Counts the sequences of [p, end) as one scan from p would, in parts on threads of their own.
// A part starts at a byte that is no continuation: any scan from before reaches that byte, since
// a sequence holds no such byte but its first, so the parts' counts add up.
Utf8Scan ScanInParts(const char* p, const char* end) {
    std::array<const char*, kScanParts + 1> starts{};
    starts[0] = p;
    for (size_t i = 1; i < kScanParts; ++i) {
        const char* s =
            std::max(starts[i - 1], p + (end - p) * static_cast<qsizetype>(i) / kScanParts);
        while (s < end && Utf8Sequence::IsContinuation(static_cast<unsigned char>(*s))) ++s;
        starts[i] = s;
    }
    starts[kScanParts] = end;
    std::array<Utf8Scan, kScanParts> scans{};
    RunInParts<kScanParts>([&](size_t i) {
        qsizetype high = 0;
        ScanBlock(ValidScanHere(), starts[i], starts[i + 1], end, scans[i], high);
    });
    Utf8Scan total;
    for (const Utf8Scan& part : scans) {
        total.multiByte += part.multiByte;
        total.stray += part.stray;
    }
    return total;
}

}  // namespace

namespace EncodingDetection {

qsizetype CountHighBytes(const char* p, const char* end) { return HighBytes(p, end); }

qsizetype CountHighBytesInParts(const char* p, const char* end) { return HighBytesInParts(p, end); }

const char* ScanUtf8Block(const char* p, const char* stop, const char* end, Utf8Scan& scan,
                          qsizetype& high) {
    return ScanBlock(ValidScanHere(), p, stop, end, scan, high);
}

Utf8Scan ScanUtf8InParts(const char* p, const char* end) { return ScanInParts(p, end); }

bool CanCheck(Utf8Check check) {
    switch (check) {
        case Utf8Check::Sequences:
            return true;
#if defined(__x86_64__)
        case Utf8Check::Ssse3:
            return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
        case Utf8Check::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
        case Utf8Check::Ssse3:
        case Utf8Check::Avx2:
            break;
#endif
    }
    return false;
}

TextEncoding::Utf8Scan ScanUtf8By(Utf8Check check, const char* data, qsizetype size) {
    TextEncoding::Utf8Scan scan;
    qsizetype high = 0;
    ScanBlock(ValidScanOf(check), data, data + size, data + size, scan, high);
    return scan;
}

}  // namespace EncodingDetection
