#include "platform/TextEncoding.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/HugePages.h"
#include "platform/LineBreaks.h"
#include "platform/Utf16Transcode.h"
#include "platform/Utf8Sequence.h"

namespace {

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8MarkSize = 3;
constexpr qsizetype kUtf16MarkSize = 2;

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
        } else if (const int length = Utf8Sequence::Length(p, end); length > 0) {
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

QByteArray DecodeToBuffer(QByteArray file, const FileEncoding& encoding) {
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
    return Utf16Transcode::ToUtf8(std::move(file), kUtf16MarkSize, units,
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
