#pragma once

#include <QByteArray>
#include <array>
#include <vector>

// The line breaks of a text file. The editor holds every break as CR LF; a file keeps the
// style it came with, so a shell script stays LF and a file from another system stays CR LF.

enum class LineBreak { Lf, CrLf, Cr };

// The breaks of some bytes, by kind: a CR LF pair counts once, as one break.
struct LineBreakCounts {
    qsizetype crLf = 0;
    qsizetype lf = 0;  // an LF without a CR before it
    qsizetype cr = 0;  // a CR without an LF after it
    qsizetype Total() const { return crLf + lf + cr; }
};

// The length of the line break that starts at p, p < end: 2 for CR LF, 1 for a lone CR or a lone
// LF (so LF CR is two breaks), 0 for no break. For bytes and UTF-16 code units alike.
template <class Char>
int LineBreakLength(const Char* p, const Char* end) {
    if (*p == Char('\n')) return 1;
    if (*p != Char('\r')) return 0;
    return end - p >= 2 && p[1] == Char('\n') ? 2 : 1;
}

LineBreakCounts CountLineBreaks(const QByteArray& bytes);

// A position in a text whose every break is CR LF, and the number of LFs before it, so of
// lines that end before it. The editor's line index keeps one every kSpacing bytes or so
// rather than the start of every line, and finds the rest among the bytes.
struct LinePoint {
    static constexpr qsizetype kSpacing = 4096;
    qsizetype pos = 0;
    qsizetype line = 0;
    friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

// The lines of a text whose every break is CR LF, as the editor's line index takes them: how
// many there are, and a point at 0 and at every multiple of kSpacing within the text. No
// points when they are not known.
struct LinePoints {
    qsizetype lines = 1;
    std::vector<LinePoint> points;
};
// The same, and in the same pass where each line will start once every break is made CR LF
// (the first line's start, 0, included), for the editor's line index.
LineBreakCounts CountLineBreaks(const QByteArray& bytes, std::vector<qsizetype>& crLfStarts);
// The same with the lines as the editor's index keeps them, far fewer bytes than every start.
LineBreakCounts CountLineBreaks(const QByteArray& bytes, LinePoints& crLfLines);

// The style a file is saved in: its most frequent kind of break, and LF, the convention of
// this system, for a file without any break. A tie goes to LF, then CR LF.
LineBreak MostFrequentLineBreak(const LineBreakCounts& counts);

// The bytes with every CR LF, lone CR and lone LF made one break of the given style (so LF CR
// is two breaks). Every other byte, NUL included, is kept. Bytes already in that form are
// shared, not copied.
QByteArray ConvertLineBreaks(const QByteArray& bytes, LineBreak style);
// The same, for bytes whose breaks are already counted.
QByteArray ConvertLineBreaks(const QByteArray& bytes, const LineBreakCounts& counts,
                             LineBreak style);

// Every break of the bytes made CR LF where they lie, for a file just read: the bytes grow at
// their end (which moves no byte when the system can extend their block) and the lines move up
// from the last, so the text is never held twice. The same rule as ConvertLineBreaks. With the
// line starts that CountLineBreaks found, a text without any CR LF is moved without a search.
void MakeLineBreaksCrLf(QByteArray& bytes, const LineBreakCounts& counts,
                        const std::vector<qsizetype>& crLfStarts = {});

// Makes every CR LF, lone CR and lone LF of a stream of bytes one break of a style, piece by
// piece: a CR that ends one piece and an LF that starts the next are one CR LF. The rule of
// ConvertLineBreaks, which runs it over its bytes as one piece.
class TLineBreakConverter {
  public:
    explicit TLineBreakConverter(LineBreak style);
    // The most bytes Convert writes for `size` bytes.
    qsizetype MaxOutput(qsizetype size) const { return size * breakSize_; }
    // The most bytes whose output surely fits `room` bytes.
    qsizetype MaxInput(qsizetype room) const { return room / breakSize_; }
    // Writes the next piece in the style to dst, which has room for MaxOutput(size); returns
    // the end of what it wrote.
    char* Convert(const char* data, qsizetype size, char* dst);

  private:
    std::array<char, 2> break_;
    qsizetype breakSize_;
    bool afterCr_ = false;  // the last piece ended in a CR, whose break is written
};

// Every break made CR LF, as the editor holds its text.
inline QByteArray NormalizeLineBreaks(const QByteArray& bytes) {
    return ConvertLineBreaks(bytes, LineBreak::CrLf);
}
