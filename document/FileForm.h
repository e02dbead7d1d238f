#pragma once

#include <QByteArray>
#include <functional>

#include "platform/LineBreaks.h"
#include "platform/TextEncoding.h"
#include "platform/files/ContentSource.h"

// The editor's text as it is held, in pieces: gives each piece to `visit` in order, until visit
// returns false. The pieces are read, never joined, so a save needs no copy of the whole text.
using TextSpanVisitor = std::function<bool(const char* data, qsizetype size)>;
using TextSpans = std::function<void(const TextSpanVisitor& visit)>;

// A document's text in its file's form, made block by block as the file is written: every
// break in the file's style (platform/LineBreaks), the bytes in its encoding
// (TextEncoding::TFileEncoder). Where the file's form is the buffer's (CR LF, UTF-8 or
// Windows-1252), the pieces go to the file as they are.
class TFileForm final : public TContentSource {
  public:
    // With `crLfOnly` the text promises that every break is CR LF already, as the editor
    // holds it; otherwise lone CRs and LFs are breaks to convert too.
    TFileForm(TextSpans text, LineBreak lineBreak, TextEncoding::FileEncoding encoding,
              bool crLfOnly);
    bool Produce(const TBlockSink& sink) const override;
    bool MakeIndependentOf(int fd) const override;

  private:
    TextSpans text_;
    LineBreak lineBreak_;
    TextEncoding::FileEncoding encoding_;
    bool crLfOnly_;
    // Room for the conversion, taken before the first byte is written.
    mutable QByteArray block_;
    mutable QByteArray breaks_;
};
