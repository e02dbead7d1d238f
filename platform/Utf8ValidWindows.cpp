#include "platform/Utf8ValidWindows.h"

#include <array>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using TextEncoding::Utf8Scan;

#if defined(__x86_64__)

// What a byte and the one before it can get wrong, one bit a fault; a pair is valid when no
// bit is set in all three lookups.
enum : unsigned char {
    kTooShort = 1 << 0,      // a lead or ASCII where a continuation is due
    kTooLong = 1 << 1,       // a continuation after ASCII
    kOverlong3 = 1 << 2,     // E0 80..9F
    kTooLarge = 1 << 3,      // F4 90..BF, F5..FF 90..BF
    kSurrogate = 1 << 4,     // ED A0..BF
    kOverlong2 = 1 << 5,     // C0, C1 before a continuation
    kTooLarge1000 = 1 << 6,  // F5..FF 80..8F
    kOverlong4 = 1 << 6,     // F0 80..8F
    kTwoConts = 1 << 7,      // a continuation after a continuation: right only as a third or
                             // fourth byte
    kCarry = kTooShort | kTooLong | kTwoConts,
};

// By the high half of the byte before.
constexpr std::array<unsigned char, 16> kPriorHigh = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,                              // C_
    kTooShort,                                           // D_
    kTooShort | kOverlong3 | kSurrogate,                 // E_
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,  // F_
};
// By the low half of the byte before.
constexpr std::array<unsigned char, 16> kPriorLow = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // _0
    kCarry | kOverlong2,                            // _1
    kCarry,
    kCarry,
    kCarry | kTooLarge,                  // _4
    kCarry | kTooLarge | kTooLarge1000,  // _5
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // _D
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
// By the high half of the byte itself.
constexpr std::array<unsigned char, 16> kThisHigh = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,  // 8_
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                   // 9_
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // A_
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // B_
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};
// The most each of the last three bytes of a window may be when no sequence is left open there.
constexpr std::array<unsigned char, 16> kClosedMax = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF,
};

// The sequence still open at p, the end of the windows found valid from start, is left to the
// sequence scan, uncounted. In valid windows the last byte from 0xC0 up among the last three
// starts the last sequence.
const char* ReopenLastSequence(const char* start, const char* p, Utf8Scan& scan, qsizetype& high) {
    constexpr std::array<unsigned char, 4> kOpenFrom = {0, 0xC0, 0xE0, 0xF0};
    for (qsizetype back = 1; back <= 3 && p - back >= start; ++back) {
        const auto b = static_cast<unsigned char>(p[-back]);
        if (b < 0xC0) continue;
        if (b >= kOpenFrom[static_cast<size_t>(back)]) {
            --scan.multiByte;
            high -= back;
            return p - back;
        }
        break;
    }
    return p;
}

#define QUILLET_SSSE3 __attribute__((target("ssse3,popcnt")))
#define QUILLET_AVX2 __attribute__((target("avx2,popcnt")))
// The helpers of the loops, inlined: a call would pass its vectors through memory.
#define QUILLET_SSSE3_INLINE __attribute__((target("ssse3,popcnt"), always_inline)) inline
#define QUILLET_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

QUILLET_SSSE3_INLINE __m128i Table16(const std::array<unsigned char, 16>& table) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

QUILLET_SSSE3_INLINE __m128i HighHalves16(__m128i v) {
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// The faults of the 16 bytes of `v` after the 16 of `prior`: zero when there is none.
QUILLET_SSSE3_INLINE __m128i Faults16(__m128i v, __m128i prior) {
    const __m128i prior1 = _mm_alignr_epi8(v, prior, 15);
    const __m128i pair = _mm_and_si128(
        _mm_and_si128(
            _mm_shuffle_epi8(Table16(kPriorHigh), HighHalves16(prior1)),
            _mm_shuffle_epi8(Table16(kPriorLow), _mm_and_si128(prior1, _mm_set1_epi8(0x0F)))),
        _mm_shuffle_epi8(Table16(kThisHigh), HighHalves16(v)));
    // Third and fourth bytes, after E0..FF two before or F0..FF three before: their bit 7.
    const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(v, prior, 14), _mm_set1_epi8(0x60));
    const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(v, prior, 13), _mm_set1_epi8(0x70));
    const __m128i due =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(due, pair);
}

// Bit 7 of each byte of the four, the first's lowest.
inline quint64 HighBits64(__m128i v0, __m128i v1, __m128i v2, __m128i v3) {
    const auto bits = [](__m128i v) {
        return static_cast<quint64>(static_cast<unsigned>(_mm_movemask_epi8(v)));
    };
    return bits(v0) | bits(v1) << 16 | bits(v2) << 32 | bits(v3) << 48;
}

// Bit 7 set in each byte 11xxxxxx: the leads of valid UTF-8.
inline __m128i Leads16(__m128i v) { return _mm_and_si128(v, _mm_slli_epi16(v, 1)); }

QUILLET_SSSE3 const char* ScanValidUtf8Ssse3(const char* p, const char* stop, Utf8Scan& scan,
                                             qsizetype& high) {
    const char* const start = p;
    qsizetype leads = 0;  // counted here, not through the references, which may alias
    qsizetype highs = 0;
    __m128i prior = _mm_setzero_si128();
    while (stop - p >= 64) {
        const auto load = [p](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        };
        const __m128i v0 = load(0);
        const __m128i v1 = load(16);
        const __m128i v2 = load(32);
        const __m128i v3 = load(48);
        const __m128i faults =
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) == 0
                ? _mm_subs_epu8(prior, Table16(kClosedMax))  // a sequence left open
                : _mm_or_si128(_mm_or_si128(Faults16(v0, prior), Faults16(v1, v0)),
                               _mm_or_si128(Faults16(v2, v1), Faults16(v3, v2)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xFFFF) break;
        high += __builtin_popcountll(HighBits64(v0, v1, v2, v3));
        scan.multiByte +=
            __builtin_popcountll(HighBits64(Leads16(v0), Leads16(v1), Leads16(v2), Leads16(v3)));
        prior = v3;
        p += 64;
    }
    scan.multiByte += leads;
    high += highs;
    return ReopenLastSequence(start, p, scan, high);
}

QUILLET_AVX2_INLINE __m256i Table32(const std::array<unsigned char, 16>& table) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

QUILLET_AVX2_INLINE __m256i HighHalves32(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// As Faults16, for 32 bytes: the bytes before each lane's first come from the lane before.
QUILLET_AVX2_INLINE __m256i Faults32(__m256i v, __m256i prior) {
    const __m256i across = _mm256_permute2x128_si256(prior, v, 0x21);
    const __m256i prior1 = _mm256_alignr_epi8(v, across, 15);
    const __m256i pair = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(Table32(kPriorHigh), HighHalves32(prior1)),
                         _mm256_shuffle_epi8(Table32(kPriorLow),
                                             _mm256_and_si256(prior1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(Table32(kThisHigh), HighHalves32(v)));
    const __m256i third =
        _mm256_subs_epu8(_mm256_alignr_epi8(v, across, 14), _mm256_set1_epi8(0x60));
    const __m256i fourth =
        _mm256_subs_epu8(_mm256_alignr_epi8(v, across, 13), _mm256_set1_epi8(0x70));
    const __m256i due =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(due, pair);
}

// Bit 7 of each byte of the two, the first's in the low half.
QUILLET_AVX2_INLINE quint64 HighBits64(__m256i first, __m256i second) {
    const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(first));
    return bits | static_cast<quint64>(static_cast<unsigned>(_mm256_movemask_epi8(second))) << 32;
}

// Bit 7 set in each byte 11xxxxxx: the leads of valid UTF-8.
QUILLET_AVX2_INLINE __m256i Leads32(__m256i v) {
    return _mm256_and_si256(v, _mm256_slli_epi16(v, 1));
}

QUILLET_AVX2 const char* ScanValidUtf8Avx2(const char* p, const char* stop, Utf8Scan& scan,
                                           qsizetype& high) {
    const char* const start = p;
    qsizetype leads = 0;
    qsizetype highs = 0;
    __m256i prior = _mm256_setzero_si256();
    // kClosedMax in the upper lane, nothing kept out in the lower.
    const __m256i closedMax =
        _mm256_inserti128_si256(_mm256_set1_epi8(static_cast<char>(0xFF)), Table16(kClosedMax), 1);
    while (stop - p >= 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i faults =
            _mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0
                ? _mm256_subs_epu8(prior, closedMax)
                : _mm256_or_si256(Faults32(first, prior), Faults32(second, first));
        if (_mm256_testz_si256(faults, faults) == 0) break;
        highs += __builtin_popcountll(HighBits64(first, second));
        leads += __builtin_popcountll(HighBits64(Leads32(first), Leads32(second)));
        prior = second;
        p += 64;
    }
    scan.multiByte += leads;
    high += highs;
    return ReopenLastSequence(start, p, scan, high);
}

#undef QUILLET_SSSE3
#undef QUILLET_AVX2
#undef QUILLET_SSSE3_INLINE
#undef QUILLET_AVX2_INLINE

#endif

}  // namespace

namespace Utf8ValidWindows {

ValidScan ValidScanOf(EncodingDetection::Utf8Check check) {
    switch (check) {
        case EncodingDetection::Utf8Check::Sequences:
            return nullptr;
#if defined(__x86_64__)
        case EncodingDetection::Utf8Check::Ssse3:
            return ScanValidUtf8Ssse3;
        case EncodingDetection::Utf8Check::Avx2:
            return ScanValidUtf8Avx2;
#else
        case EncodingDetection::Utf8Check::Ssse3:
        case EncodingDetection::Utf8Check::Avx2:
            break;
#endif
    }
    return nullptr;
}

}  // namespace Utf8ValidWindows
