#include "recovery/JournalFormat.h"

#include "platform/files/FileNames.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace recovery {

namespace {

constexpr char kDocument = 'M';
constexpr char kSnapshot = 'S';
constexpr char kBaseFile = 'F';
constexpr char kEdit = 'E';

// CRC-32 (the polynomial of zlib and PNG), by tables eight bytes a step where the processor
// cannot fold (below).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

#if defined(__x86_64__)
// CRC-32 by carry-less multiplication, folding 64 bytes a step (Intel, "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ", the reflected constants of this polynomial):
// about four times the tables' speed, which a snapshot of a large text is checked at. Takes
// and gives the CRC's inner state (not inverted); `size` is at least 64 and a multiple of 16.
#define QUILLET_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

QUILLET_CRC_TARGET __m128i Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x folded over 128 bits onto `next` by the constants k.
QUILLET_CRC_TARGET __m128i Fold16(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                         _mm_clmulepi64_si128(x, k, 0x00));
}

QUILLET_CRC_TARGET uint32_t FoldCrc32(const char* data, qsizetype size, uint32_t state) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i x1 = _mm_xor_si128(Load16(data), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load16(data + 16);
    __m128i x3 = Load16(data + 32);
    __m128i x4 = Load16(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = Fold16(x1, k1k2, Load16(data));
        x2 = Fold16(x2, k1k2, Load16(data + 16));
        x3 = Fold16(x3, k1k2, Load16(data + 32));
        x4 = Fold16(x4, k1k2, Load16(data + 48));
    }
    x1 = Fold16(x1, k3k4, x2);
    x1 = Fold16(x1, k3k4, x3);
    x1 = Fold16(x1, k3k4, x4);
    for (; size >= 16; data += 16, size -= 16) x1 = Fold16(x1, k3k4, Load16(data));
    // 128 bits to 64, then Barrett's reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                       _mm_srli_si128(x1, 4));
    __m128i x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2r), 1));
}

#undef QUILLET_CRC_TARGET

bool CanFoldCrc32() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

uint32_t Crc32(const char* data, qsizetype size, uint32_t crc = 0) {
    static const CrcTables t = MakeCrcTables();
    crc = ~crc;
#if defined(__x86_64__)
    if (size >= 64 && CanFoldCrc32()) {
        const qsizetype folded = size & ~qsizetype{15};
        crc = FoldCrc32(data, folded, crc);
        data += folded;
        size -= folded;
    }
#endif
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    while (size >= 8) {
        const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                   uint32_t{p[3]} << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    for (; size > 0; --size, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutU64(QByteArray& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t GetU64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

uint32_t GetU32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

// One record around a payload that starts with `head` and goes on with `tail`; the tail,
// which may be a whole text, is copied once.
QByteArray Record(char kind, const QByteArray& head, const QByteArray& tail = {}) {
    QByteArray out;
    out.reserve(kRecordOverhead + head.size() + tail.size());
    out += kind;
    PutU64(out, static_cast<uint64_t>(head.size() + tail.size()));
    out += head;
    out += tail;
    const uint32_t crc = Crc32(out.constData() + 9, head.size() + tail.size(), Crc32(&kind, 1));
    PutU32(out, crc);
    return out;
}

// UTF-8, except that a file name's stray bytes are kept as the bytes they are (see FileNames.h),
// so text recovered for such a file still names it.
void PutText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = EncodeFileName(text);
    PutU64(out, static_cast<uint64_t>(utf8.size()));
    out += utf8;
}

bool GetText(const char*& p, const char* end, QString& text) {
    if (end - p < 8) return false;
    const uint64_t n = GetU64(p);
    p += 8;
    if (n > static_cast<uint64_t>(end - p)) return false;
    text = DecodeFileName(QByteArrayView(p, static_cast<qsizetype>(n)));
    p += n;
    return true;
}

// The encodings and breaks by their numbers in the record, which stay as they are whatever
// becomes of the enums.
constexpr std::array kEncodings = {
    TextEncoding::Encoding::Utf8, TextEncoding::Encoding::Windows1252,
    TextEncoding::Encoding::Utf16Le, TextEncoding::Encoding::Utf16Be};
constexpr std::array kLineBreaks = {LineBreak::Lf, LineBreak::CrLf, LineBreak::Cr};

template <class T, size_t N>
char NumberOf(const std::array<T, N>& values, T value) {
    return static_cast<char>(std::find(values.begin(), values.end(), value) - values.begin());
}

template <class T, size_t N>
bool FromNumber(const std::array<T, N>& values, char number, T& value) {
    const auto n = static_cast<uint8_t>(number);
    if (n >= N) return false;
    value = values[n];
    return true;
}

bool ParseFileForm(const char* p, const char* end, DocumentInfo& info) {
    if (end - p < 3) return false;
    if (!FromNumber(kEncodings, p[0], info.encoding.encoding) || static_cast<uint8_t>(p[1]) > 1 ||
        !FromNumber(kLineBreaks, p[2], info.lineBreak))
        return false;
    info.encoding.byteOrderMark = p[1] != 0;
    p += 3;
    if (end - p < 8) return false;
    const uint64_t n = GetU64(p);
    p += 8;
    if (n != static_cast<uint64_t>(end - p) || n > 1) return false;
    info.encoding.oddByte = QByteArray(p, static_cast<qsizetype>(n));
    return true;
}

bool ParseDocument(const char* p, const char* end, DocumentInfo& info) {
    DocumentInfo read;
    if (!GetText(p, end, read.path) || !GetText(p, end, read.title) ||
        !GetText(p, end, read.caption))
        return false;
    if (p != end && !ParseFileForm(p, end, read)) return false;
    info = read;
    return true;
}

// The text being rebuilt, with a gap at the last edit: edits close together, as typing makes
// them, move only the bytes between them.
class GapText {
  public:
    explicit GapText(const QByteArray& text) : bytes_(text), gapAt_(text.size()) {}

    qsizetype Size() const { return bytes_.size() - gap_; }
    char At(qsizetype pos) const { return bytes_.at(pos < gapAt_ ? pos : pos + gap_); }

    void Replace(qsizetype pos, qsizetype removed, const char* inserted, qsizetype count) {
        MoveGap(pos);
        gap_ += removed;  // the removed bytes join the gap
        if (count > gap_) Grow(count - gap_);
        std::memcpy(bytes_.data() + gapAt_, inserted, static_cast<size_t>(count));
        gapAt_ += count;
        gap_ -= count;
    }

    QByteArray Text() const {
        QByteArray out;
        out.reserve(Size());
        out.append(bytes_.constData(), gapAt_);
        out.append(bytes_.constData() + gapAt_ + gap_, bytes_.size() - gapAt_ - gap_);
        return out;
    }

  private:
    void MoveGap(qsizetype pos) {
        char* d = bytes_.data();
        if (pos < gapAt_)
            std::memmove(d + pos + gap_, d + pos, static_cast<size_t>(gapAt_ - pos));
        else if (pos > gapAt_)
            std::memmove(d + gapAt_, d + gapAt_ + gap_, static_cast<size_t>(pos - gapAt_));
        gapAt_ = pos;
    }

    void Grow(qsizetype atLeast) {
        const qsizetype more = std::max(atLeast, std::max<qsizetype>(4096, bytes_.size() / 4));
        const qsizetype tail = bytes_.size() - gapAt_ - gap_;
        bytes_.resize(bytes_.size() + more);
        char* d = bytes_.data();
        std::memmove(d + gapAt_ + gap_ + more, d + gapAt_ + gap_, static_cast<size_t>(tail));
        gap_ += more;
    }

    QByteArray bytes_;
    qsizetype gapAt_;
    qsizetype gap_ = 0;
};

bool ParseBaseFile(const char* p, const char* end, BaseFile& file) {
    constexpr qsizetype kIdentityBytes = 32;  // size, time, inode, device
    if (end - p < 8) return false;
    const uint64_t n = GetU64(p);
    p += 8;
    if (n > static_cast<uint64_t>(end - p) || end - p - static_cast<qsizetype>(n) != kIdentityBytes)
        return false;
    BaseFile read;
    read.path = DecodeFileName(QByteArrayView(p, static_cast<qsizetype>(n)));
    p += n;
    read.size = static_cast<qint64>(GetU64(p));
    read.mtimeNs = static_cast<qint64>(GetU64(p + 8));
    read.inode = GetU64(p + 16);
    read.device = GetU64(p + 24);
    if (read.size < 0) return false;
    file = read;
    return true;
}

// An edit of a text this journal does not hold: only its own bounds are checked here.
bool ParseEdit(const char* p, qsizetype size, std::vector<TextEdit>& edits) {
    constexpr uint64_t kLargest = uint64_t{1} << 62;
    if (size < 16) return false;
    const uint64_t pos = GetU64(p);
    const uint64_t removed = GetU64(p + 8);
    if (pos > kLargest || removed > kLargest) return false;
    edits.push_back({static_cast<qsizetype>(pos), static_cast<qsizetype>(removed),
                     QByteArray(p + 16, size - 16)});
    return true;
}

// A text as ranges of the one it was made from and of what was inserted, for the edits of a
// journal on a file: they cost their own bytes and a range each, never a copy of the text.
// The range last found is remembered, so that edits close together, as typing makes them,
// look only at the ranges between them.
class RangedText {
  public:
    explicit RangedText(SharedText base) : text_(std::move(base)) {
        std::erase_if(text_.ranges, [](const SharedText::Range& r) { return r.size <= 0; });
        size_ = text_.Size();
    }

    qsizetype Size() const { return size_; }

    char At(qsizetype pos) {
        qsizetype start = 0;
        const SharedText::Range& r = text_.ranges[Find(pos, start)];
        const qsizetype at = r.from + pos - start;
        if (r.array != SharedText::kPaged) return text_.arrays[static_cast<size_t>(r.array)][at];
        char c = 0;
        text_.paged->CopyTo(at, 1, &c);
        return c;
    }

    void Replace(qsizetype pos, qsizetype removed, const QByteArray& inserted) {
        const size_t from = SplitAt(pos);
        const size_t to = SplitAt(pos + removed);
        auto& ranges = text_.ranges;
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(from),
                     ranges.begin() + static_cast<std::ptrdiff_t>(to));
        if (!inserted.isEmpty()) {
            text_.arrays.push_back(inserted);
            ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(from),
                          {static_cast<qsizetype>(text_.arrays.size() - 1), 0, inserted.size()});
        }
        size_ += inserted.size() - removed;
        found_ = from;
        foundStart_ = pos;
    }

    SharedText Take() { return std::move(text_); }

  private:
    // The range that holds pos, 0 <= pos < Size(), and where it starts.
    size_t Find(qsizetype pos, qsizetype& start) {
        const auto& ranges = text_.ranges;
        size_t i = found_;
        qsizetype s = foundStart_;
        while (pos < s) s -= ranges[--i].size;
        while (pos >= s + ranges[i].size) s += ranges[i++].size;
        found_ = i;
        foundStart_ = s;
        start = s;
        return i;
    }

    // The index of the range that starts at pos, splitting the one that holds it if need be.
    size_t SplitAt(qsizetype pos) {
        if (pos == size_) {
            found_ = text_.ranges.size();
            foundStart_ = size_;
            return found_;
        }
        qsizetype start = 0;
        const size_t i = Find(pos, start);
        if (start == pos) return i;
        SharedText::Range tail = text_.ranges[i];
        const qsizetype head = pos - start;
        text_.ranges[i].size = head;
        tail.from += head;
        tail.size -= head;
        text_.ranges.insert(text_.ranges.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
        found_ = i + 1;
        foundStart_ = pos;
        return found_;
    }

    SharedText text_;
    qsizetype size_ = 0;
    size_t found_ = 0;
    qsizetype foundStart_ = 0;
};

// Whether an edit keeps within the ranged text and splits no CR LF, as ApplyEdit asks below.
bool Fits(RangedText& text, qsizetype pos, qsizetype removed) {
    if (pos < 0 || removed < 0 || pos > text.Size() || removed > text.Size() - pos) return false;
    const auto splits = [&text](qsizetype q) {
        return q > 0 && q < text.Size() && text.At(q - 1) == '\r' && text.At(q) == '\n';
    };
    return !splits(pos) && !splits(pos + removed);
}

// An edit that keeps within the text and never splits a CR LF, as the editor's edits do.
bool ApplyEdit(const char* p, qsizetype size, GapText& text) {
    if (size < 16) return false;
    const uint64_t pos = GetU64(p);
    const uint64_t removed = GetU64(p + 8);
    const auto length = static_cast<uint64_t>(text.Size());
    if (pos > length || removed > length - pos) return false;
    const auto at = static_cast<qsizetype>(pos);
    const qsizetype to = at + static_cast<qsizetype>(removed);
    const auto splits = [&text](qsizetype q) {
        return q > 0 && q < text.Size() && text.At(q - 1) == '\r' && text.At(q) == '\n';
    };
    if (splits(at) || splits(to)) return false;
    text.Replace(at, to - at, p + 16, size - 16);
    return true;
}

// A snapshot or a file record of `bytes`: the edits after it apply to what it holds.
void StartAfresh(Replayed& out, qsizetype bytes) {
    out.baseEdits.clear();
    out.snapshotBytes = bytes;
    out.editBytes = 0;
    out.edits = 0;
}

// An edit record: applied to the text when the journal holds one, kept for the file's text
// when the journal is on a file.
bool ReplayEdit(const char* payload, qsizetype n, std::optional<GapText>& text, Replayed& out) {
    const bool good = out.base ? ParseEdit(payload, n, out.baseEdits)
                               : text.has_value() && ApplyEdit(payload, n, *text);
    if (good) {
        out.editBytes += n + kRecordOverhead;
        ++out.edits;
    }
    return good;
}

}  // namespace

QByteArray JournalHeader() { return QByteArray(kJournalMagic.data(), kJournalMagicSize); }

QByteArray DocumentRecord(const DocumentInfo& info) {
    QByteArray payload;
    PutText(payload, info.path);
    PutText(payload, info.title);
    PutText(payload, info.caption);
    payload += NumberOf(kEncodings, info.encoding.encoding);
    payload += static_cast<char>(info.encoding.byteOrderMark ? 1 : 0);
    payload += NumberOf(kLineBreaks, info.lineBreak);
    PutU64(payload, static_cast<uint64_t>(info.encoding.oddByte.size()));
    payload += info.encoding.oddByte;
    return Record(kDocument, payload);
}

QByteArray SnapshotRecord(const QByteArray& text) { return Record(kSnapshot, {}, text); }

SnapshotParts::SnapshotParts(qsizetype textSize) : size_(textSize), crc_(Crc32(&kSnapshot, 1)) {}

QByteArray SnapshotParts::Head() const {
    QByteArray out;
    out += kSnapshot;
    PutU64(out, static_cast<uint64_t>(size_));
    return out;
}

void SnapshotParts::Add(const char* data, qsizetype size) { crc_ = Crc32(data, size, crc_); }

QByteArray SnapshotParts::Tail() const {
    QByteArray out;
    PutU32(out, crc_);
    return out;
}

QByteArray BaseFileRecord(const BaseFile& file) {
    QByteArray payload;
    PutText(payload, file.path);
    PutU64(payload, static_cast<uint64_t>(file.size));
    PutU64(payload, static_cast<uint64_t>(file.mtimeNs));
    PutU64(payload, file.inode);
    PutU64(payload, file.device);
    return Record(kBaseFile, payload);
}

QByteArray EditRecord(qsizetype position, qsizetype removed, const QByteArray& inserted) {
    QByteArray head;
    PutU64(head, static_cast<uint64_t>(position));
    PutU64(head, static_cast<uint64_t>(removed));
    return Record(kEdit, head, inserted);
}

std::optional<Replayed> ReplayJournal(const QByteArray& bytes) {
    if (!bytes.startsWith(JournalHeader())) return std::nullopt;
    Replayed out;
    std::optional<GapText> text;
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* p = begin + kJournalMagicSize;
    out.validBytes = kJournalMagicSize;
    while (end - p >= kRecordOverhead) {
        const char kind = p[0];
        const uint64_t size = GetU64(p + 1);
        if (size > static_cast<uint64_t>(end - p - kRecordOverhead)) break;  // cut off
        const char* payload = p + 9;
        const auto n = static_cast<qsizetype>(size);
        if (GetU32(payload + n) != Crc32(payload, n, Crc32(&kind, 1))) break;  // damaged
        bool good = true;
        if (kind == kDocument) {
            good = ParseDocument(payload, payload + n, out.info);
        } else if (kind == kSnapshot) {
            text.emplace(QByteArray(payload, n));
            out.base.reset();
            StartAfresh(out, n + kRecordOverhead);
        } else if (kind == kBaseFile) {
            BaseFile file;
            good = ParseBaseFile(payload, payload + n, file);
            if (good) {
                text.reset();
                out.base = file;
                StartAfresh(out, n + kRecordOverhead);
            }
        } else if (kind == kEdit) {
            good = ReplayEdit(payload, n, text, out);
        } else {
            good = false;
        }
        if (!good) break;
        p += n + kRecordOverhead;
        out.validBytes = p - begin;
    }
    if (out.base) return out;
    if (!text) return std::nullopt;
    out.text = text->Text();
    return out;
}

RebuiltText ReplayOnText(SharedText base, const std::vector<TextEdit>& edits) {
    RangedText text(std::move(base));
    RebuiltText out;
    for (const TextEdit& e : edits) {
        if (!Fits(text, e.position, e.removed)) break;
        text.Replace(e.position, e.removed, e.inserted);
        ++out.applied;
    }
    out.text = text.Take();
    return out;
}

}  // namespace recovery
