#include "document/FileForm.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// What goes to the writer at a time; a piece this long or longer goes as it is, uncopied.
constexpr qsizetype kBlock = qsizetype{1} << 20;
constexpr qsizetype kWriteThrough = qsizetype{64} << 10;
// The input of one conversion step, so that its output (at most twice its size and a little)
// fits a block.
constexpr qsizetype kStep = kBlock / 4;

// The writer's side: bytes gathered into full blocks.
class TBlockOutput {
  public:
    TBlockOutput(char* block, const TBlockSink& sink) : block_(block), sink_(sink) {}

    // Room for `size` bytes (at most a block) at the returned place; nullptr when the writer
    // failed.
    char* Reserve(qsizetype size) {
        if (kBlock - used_ < size && !Flush()) return nullptr;
        return block_ + used_;
    }
    // The bytes up to end, at the place Reserve gave, are written.
    void Advance(const char* end) { used_ = end - block_; }
    bool Put(const char* data, qsizetype size) {
        if (size >= kWriteThrough) return Flush() && sink_(data, size);
        char* dst = Reserve(size);
        if (dst == nullptr) return false;
        std::memcpy(dst, data, static_cast<size_t>(size));
        used_ += size;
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
        for (qsizetype at = 0; at < size; at += kStep) {
            const qsizetype step = std::min(kStep, size - at);
            char* dst = out.Reserve(TextEncoding::TFileEncoder::MaxOutput(step));
            if (dst == nullptr) return false;
            out.Advance(encoder.Convert(data + at, step, dst));
        }
        return true;
    };
    const auto convertBreaks = [&](const char* data, qsizetype size) {
        for (qsizetype at = 0; at < size; at += kStep) {
            const qsizetype step = std::min(kStep, size - at);
            if (encoder.Transcodes()) {
                char* const converted = breaks_.data();
                if (!encode(converted, breaks.Convert(data + at, step, converted) - converted))
                    return false;
                continue;
            }
            char* dst = out.Reserve(breaks.MaxOutput(step));
            if (dst == nullptr) return false;
            out.Advance(breaks.Convert(data + at, step, dst));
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
        char* dst = out.Reserve(TextEncoding::TFileEncoder::MaxOutput(0));
        if (dst == nullptr) return false;
        out.Advance(encoder.Finish(dst));
    }
    return out.Put(suffix.constData(), suffix.size()) && out.Flush();
}
