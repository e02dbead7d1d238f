#include "document/FileForm.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// What goes to the writer at a time. Whole blocks written at block edges cost the kernel less
// than pieces of any length where they fall (measured: about a third less for a text of a
// thousand edits), so pieces are gathered into blocks, and only the whole blocks within a
// long piece go to the writer uncopied.
constexpr qsizetype kBlock = qsizetype{1} << 20;
// The input of one line-break step when the encoding follows; a conversion into the block
// takes what fits in its room, and the block goes to the writer once it has less than this.
constexpr qsizetype kStep = kBlock / 4;
constexpr qsizetype kLeastRoom = qsizetype{64} << 10;

// The writer's side: bytes gathered into full blocks.
class TBlockOutput {
  public:
    TBlockOutput(char* block, const TBlockSink& sink) : block_(block), sink_(sink) {}

    // The room at Cursor(), kLeastRoom at least (the full block goes to the writer first when
    // needed); 0 when the writer failed.
    qsizetype Room() {
        if (kBlock - used_ < kLeastRoom && !Flush()) return 0;
        return kBlock - used_;
    }
    char* Cursor() const { return block_ + used_; }
    // The bytes up to end, from Cursor(), are written.
    void Advance(const char* end) { used_ = end - block_; }
    bool Put(const char* data, qsizetype size) {
        while (size > 0) {
            if (used_ == 0 && size >= kBlock) {
                const qsizetype whole = size - size % kBlock;
                if (!sink_(data, whole)) return false;
                data += whole;
                size -= whole;
                continue;
            }
            const qsizetype n = std::min(size, kBlock - used_);
            std::memcpy(block_ + used_, data, static_cast<size_t>(n));
            used_ += n;
            data += n;
            size -= n;
            if (used_ == kBlock && !Flush()) return false;
        }
        return true;
    }
    bool Flush() {
        if (used_ == 0) return true;
        const qsizetype size = std::exchange(used_, 0);
        return sink_(block_, size);
    }

  private:
    char* block_;
    const TBlockSink& sink_;
    qsizetype used_ = 0;
};

}  // namespace

TFileForm::TFileForm(TextSpans text, LineBreak lineBreak, TextEncoding::FileEncoding encoding,
                     bool crLfOnly)
    : text_(std::move(text)),
      lineBreak_(lineBreak),
      encoding_(std::move(encoding)),
      crLfOnly_(crLfOnly),
      block_(kBlock, Qt::Uninitialized),
      breaks_(2 * kStep, Qt::Uninitialized) {}

bool TFileForm::Produce(const TBlockSink& sink) const {
    TBlockOutput out(block_.data(), sink);
    TextEncoding::TFileEncoder encoder(encoding_);
    TLineBreakConverter breaks(lineBreak_);
    const bool keepBreaks = crLfOnly_ && lineBreak_ == LineBreak::CrLf;
    const QByteArray prefix = encoder.Prefix();
    const QByteArray suffix = encoder.Suffix();
    // Buffer bytes with the file's breaks, in the file's encoding.
    const auto encode = [&](const char* data, qsizetype size) {
        if (!encoder.Transcodes()) return out.Put(data, size);
        while (size > 0) {
            const qsizetype room = out.Room();
            if (room == 0) return false;
            const qsizetype step = std::min(size, TextEncoding::TFileEncoder::MaxInput(room));
            out.Advance(encoder.Convert(data, step, out.Cursor()));
            data += step;
            size -= step;
        }
        return true;
    };
    const auto convertBreaks = [&](const char* data, qsizetype size) {
        while (size > 0) {
            qsizetype step = std::min(size, kStep);
            if (encoder.Transcodes()) {
                char* const converted = breaks_.data();
                if (!encode(converted, breaks.Convert(data, step, converted) - converted))
                    return false;
            } else {
                const qsizetype room = out.Room();
                if (room == 0) return false;
                step = std::min(size, breaks.MaxInput(room));
                out.Advance(breaks.Convert(data, step, out.Cursor()));
            }
            data += step;
            size -= step;
        }
        return true;
    };
    bool written = true;
    const TextSpanVisitor visit = [&](const char* data, qsizetype size) {
        written = keepBreaks ? encode(data, size) : convertBreaks(data, size);
        return written;
    };
    if (!out.Put(prefix.constData(), prefix.size())) return false;
    text_(visit);
    if (!written) return false;
    if (encoder.Transcodes()) {
        if (out.Room() == 0) return false;
        out.Advance(encoder.Finish(out.Cursor()));
    }
    return out.Put(suffix.constData(), suffix.size()) && out.Flush();
}
