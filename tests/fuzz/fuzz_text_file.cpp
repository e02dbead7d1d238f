// Fuzzes the document reader and writer. For any bytes in a file:
//  - the bytes come back unchanged from the buffer form of every encoding that can have read
//    them (Windows-1252 and UTF-8 always, UTF-8 with a mark and UTF-16 after their marks),
//    and valid UTF-8 comes back unchanged from UTF-16 of either order;
//  - loading gives the buffer form of the file's encoding with every CR LF, lone CR and lone
//    LF made CR LF, and its most frequent kind of break (LF on a tie, then CR LF; LF when there
//    is none);
//  - saving that document writes the bytes with every break of that kind, which is the file
//    itself when it has one kind only, and loading the saved file gives the same document;
//  - writing the text as it is gives exactly the CR LF text;
//  - saving the document from its text cut into pieces (of 1 to 8 bytes, as the input's first
//    byte says) writes the same bytes as saving it whole;
//  - the save leaves nothing beside the file;
//  - every fast check of UTF-8 the processor has counts the valid characters and stray bytes
//    as the plain sequence by sequence scan does;
//  - nothing crashes, and the work is linear in the input (libFuzzer's -timeout, and the large
//    inputs of many CRs and LFs that tests/fuzz/run feeds it).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/TextFile.h"
#include "platform/EncodingDetection.h"
#include "platform/Exception.h"
#include "platform/TextEncoding.h"

namespace {

// The expected editor text, worked out another way than the reader does it: a pass per rule
// over a copy of the bytes. CR LF pairs first become LF; every CR left is a lone one and
// becomes LF; then every LF becomes CR LF.
std::string ReplaceAll(const std::string& in, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(in.size() * to.size() / from.size() + 1);
    std::size_t start = 0;
    for (std::size_t at = in.find(from); at != std::string::npos; at = in.find(from, start)) {
        out.append(in, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(in, start, std::string::npos);
    return out;
}

// The bytes with every break made LF.
std::string ReferenceLf(const std::string& bytes) {
    return ReplaceAll(ReplaceAll(bytes, "\r\n", "\n"), "\r", "\n");
}

std::size_t Occurrences(const std::string& in, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
}

// The breaks of the bytes by kind, from plain substring counts.
struct Kinds {
    std::size_t crLf, lf, cr;
};

Kinds CountKinds(const std::string& bytes) {
    const std::size_t crLf = Occurrences(bytes, "\r\n");
    return {crLf, Occurrences(bytes, "\n") - crLf, Occurrences(bytes, "\r") - crLf};
}

// The break a document of these kinds is saved with.
LineBreak ReferenceStyle(const Kinds& k) {
    if (k.lf >= k.crLf && k.lf >= k.cr) return LineBreak::Lf;
    return k.crLf >= k.cr ? LineBreak::CrLf : LineBreak::Cr;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_text_file: %s\n", what);
    std::abort();
}

// Every encoding that can have read the bytes gives them back from its buffer form.
void CheckEncodingsRoundTrip(const QByteArray& bytes) {
    using TextEncoding::Encoding;
    using TextEncoding::FileEncoding;
    std::vector<FileEncoding> fits = {{Encoding::Windows1252, false, {}},
                                      {Encoding::Utf8, false, {}}};
    if (bytes.startsWith("\xEF\xBB\xBF")) fits.push_back({Encoding::Utf8, true, {}});
    const QByteArray odd = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    if (bytes.startsWith("\xFF\xFE")) fits.push_back({Encoding::Utf16Le, true, odd});
    if (bytes.startsWith("\xFE\xFF")) fits.push_back({Encoding::Utf16Be, true, odd});
    for (const FileEncoding& e : fits) {
        const QByteArray buffer = TextEncoding::DecodeToBuffer(bytes, e);
        if (TextEncoding::EncodeFromBuffer(buffer, e) != bytes) Fail("an encoding lost bytes");
    }
    if (TextEncoding::ScanUtf8(bytes.constData(), bytes.size()).stray != 0) return;
    for (const Encoding order : {Encoding::Utf16Le, Encoding::Utf16Be}) {
        const FileEncoding e{order, true, {}};
        if (TextEncoding::DecodeToBuffer(TextEncoding::EncodeFromBuffer(bytes, e), e) != bytes)
            Fail("UTF-8 text changed through UTF-16");
    }
    if (TextEncoding::EncodeEntered(TextEncoding::ToString(bytes, Encoding::Utf8),
                                    Encoding::Utf8) != bytes)
        Fail("valid UTF-8 entered as text changed");
}

// The counts of each check of UTF-8 are those of the plain scan.
void CheckUtf8ChecksAgree(const QByteArray& bytes) {
    using EncodingDetection::Utf8Check;
    const TextEncoding::Utf8Scan want =
        EncodingDetection::ScanUtf8By(Utf8Check::Sequences, bytes.constData(), bytes.size());
    for (const Utf8Check check : {Utf8Check::Ssse3, Utf8Check::Avx2}) {
        if (!EncodingDetection::CanCheck(check)) continue;
        const TextEncoding::Utf8Scan got =
            EncodingDetection::ScanUtf8By(check, bytes.constData(), bytes.size());
        if (got.stray != want.stray || got.multiByte != want.multiByte)
            Fail("a fast check of UTF-8 counts otherwise than the plain scan");
    }
}

// A private folder on a memory filesystem when there is one: the save flushes to disk.
const std::string& WorkDir() {
    static const std::string dir = [] {
        std::string templ = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        templ += "/quillet-fuzz-text-XXXXXX";
        if (!::mkdtemp(templ.data())) Fail("cannot make a work folder");
        return templ;
    }();
    return dir;
}

void WriteRaw(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write the input file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Fail("short write of the input file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string ReadRaw(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) Fail("cannot read the saved file");
    return file.readAll().toStdString();
}

// The names in the work folder other than the two files of the round trip.
int StrayEntries() {
    DIR* dir = ::opendir(WorkDir().c_str());
    if (!dir) Fail("cannot list the work folder");
    int stray = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "in" && name != "saved") ++stray;
    }
    ::closedir(dir);
    return stray;
}

QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    CheckEncodingsRoundTrip(Bytes(file));
    CheckUtf8ChecksAgree(Bytes(file));
    // The line breaks are those of the text in its buffer form.
    const TextEncoding::FileEncoding encoding = TextEncoding::DetectEncoding(Bytes(file));
    const QByteArray held = TextEncoding::DecodeToBuffer(Bytes(file), encoding);
    const std::string input = held.toStdString();
    const std::string lf = ReferenceLf(input);
    const std::string expected = ReplaceAll(lf, "\n", "\r\n");
    const std::string cr = ReplaceAll(lf, "\n", "\r");
    const Kinds kinds = CountKinds(input);
    const LineBreak style = ReferenceStyle(kinds);
    const std::string& savedExpected = style == LineBreak::Lf   ? lf
                                       : style == LineBreak::Cr ? cr
                                                                : expected;
    if (NormalizeLineBreaks(Bytes(input)) != Bytes(expected)) Fail("normalised text differs");
    if (ConvertLineBreaks(Bytes(input), LineBreak::Lf) != Bytes(lf)) Fail("made LF, differs");
    if (ConvertLineBreaks(Bytes(input), LineBreak::Cr) != Bytes(cr)) Fail("made CR, differs");
    const int kindsPresent = (kinds.crLf != 0) + (kinds.lf != 0) + (kinds.cr != 0);
    if (kindsPresent <= 1 && savedExpected != input) Fail("a file of one style would change");

    const std::string in = WorkDir() + "/in";
    const std::string saved = WorkDir() + "/saved";
    WriteRaw(in, file);
    try {
        const DocumentText document = LoadDocumentFile(QString::fromStdString(in));
        if (document.text != Bytes(expected)) Fail("loaded text differs from the input made CR LF");
        if (document.lineBreak != style) Fail("the document's break is not the most frequent");
        if (!(document.encoding == encoding)) Fail("the document's encoding is not the file's");
        SaveTextFile(QString::fromStdString(saved), document.text);
        if (ReadRaw(saved) != expected) Fail("text written as it is differs from the CR LF text");
        SaveDocumentFile(QString::fromStdString(saved), document.text, document.lineBreak,
                         document.encoding);
        const QByteArray savedFile = TextEncoding::EncodeFromBuffer(Bytes(savedExpected), encoding);
        if (Bytes(ReadRaw(saved)) != savedFile)
            Fail("saved bytes differ from the file's own breaks");
        if (kindsPresent <= 1 && savedFile != Bytes(file)) Fail("a file of one style changed");
        const qsizetype piece = file.empty() ? 1 : 1 + static_cast<unsigned char>(file[0]) % 8;
        const TextSpans pieces = [&document, piece](const TextSpanVisitor& visit) {
            for (qsizetype at = 0; at < document.text.size(); at += piece) {
                const qsizetype size = std::min(piece, document.text.size() - at);
                if (!visit(document.text.constData() + at, size)) return;
            }
        };
        SaveDocumentFile(QString::fromStdString(saved), pieces, document.lineBreak,
                         document.encoding);
        if (Bytes(ReadRaw(saved)) != savedFile) Fail("saved from pieces, the bytes differ");
        const DocumentText again = LoadDocumentFile(QString::fromStdString(saved));
        if (again.text != document.text || again.lineBreak != document.lineBreak ||
            !(again.encoding == document.encoding))
            Fail("load after save differs");
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        Fail("a readable, writable file raised an error");
    }
    if (StrayEntries() != 0) Fail("the save left a file beside the target");
    return 0;
}
