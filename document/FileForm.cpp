#include "document/FileForm.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/PagedText.h"
#include "platform/files/InPlaceFile.h"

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

// One run of the conversion: buffer bytes to the file's breaks, then to its encoding, into the
// output's blocks.
class TConversion {
  public:
    TConversion(const TextEncoding::FileEncoding& encoding, LineBreak lineBreak, char* converted,
                TBlockOutput out)
        : encoder_(encoding), breaks_(lineBreak), converted_(converted), out_(out) {}

    // The file's mark.
    bool Start() {
        const QByteArray prefix = encoder_.Prefix();
        return out_.Put(prefix.constData(), prefix.size());
    }
    // Buffer bytes whose breaks are the file's already.
    bool Encode(const char* data, qsizetype size) {
        if (!encoder_.Transcodes()) return out_.Put(data, size);
        while (size > 0) {
            const qsizetype room = out_.Room();
            if (room == 0) return false;
            const qsizetype step = std::min(size, TextEncoding::TFileEncoder::MaxInput(room));
            out_.Advance(encoder_.Convert(data, step, out_.Cursor()));
            data += step;
            size -= step;
        }
        return true;
    }
    // Buffer bytes whose breaks are to become the file's.
    bool Convert(const char* data, qsizetype size) {
        while (size > 0) {
            qsizetype step = std::min(size, kStep);
            if (encoder_.Transcodes()) {
                const char* const end = breaks_.Convert(data, step, converted_);
                if (!Encode(converted_, end - converted_)) return false;
            } else {
                const qsizetype room = out_.Room();
                if (room == 0) return false;
                step = std::min(size, breaks_.MaxInput(room));
                out_.Advance(breaks_.Convert(data, step, out_.Cursor()));
            }
            data += step;
            size -= step;
        }
        return true;
    }
    // What the encoding left waiting, the file's last byte, and the last block.
    bool Finish() {
        if (encoder_.Transcodes()) {
            if (out_.Room() == 0) return false;
            out_.Advance(encoder_.Finish(out_.Cursor()));
        }
        const QByteArray suffix = encoder_.Suffix();
        return out_.Put(suffix.constData(), suffix.size()) && out_.Flush();
    }

  private:
    TextEncoding::TFileEncoder encoder_;
    TLineBreakConverter breaks_;
    char* converted_;  // room for a step's breaks when the encoding follows
    TBlockOutput out_;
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

bool TFileForm::MakeIndependentOf(int fd) const {
    return PagedText::MakeEveryReadingIndependentOf(fd, KeptCopyFolder());
}

bool TFileForm::Produce(const TBlockSink& sink) const {
    TConversion conversion(encoding_, lineBreak_, breaks_.data(),
                           TBlockOutput(block_.data(), sink));
    const bool keepBreaks = crLfOnly_ && lineBreak_ == LineBreak::CrLf;
    bool written = true;
    // Made before the first block, as everything here that allocates.
    const TextSpanVisitor visit = [&](const char* data, qsizetype size) {
        written = keepBreaks ? conversion.Encode(data, size) : conversion.Convert(data, size);
        return written;
    };
    written = conversion.Start();
    if (written) text_(visit);
    return written && conversion.Finish();
}
