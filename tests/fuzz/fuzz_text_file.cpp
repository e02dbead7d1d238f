// Fuzzes the document reader and writer. For any bytes in a file:
//  - loading gives the bytes with every CR LF, lone CR and lone LF made CR LF;
//  - saving that text writes exactly those bytes, and loading the saved file gives the text again;
//  - the save leaves nothing beside the file;
//  - nothing crashes, and the work is linear in the input (libFuzzer's -timeout, and the large
//    inputs of many CRs and LFs that tests/fuzz/run feeds it).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/TextFile.h"
#include "platform/Exception.h"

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

std::string ReferenceCrLf(const std::string& bytes) {
    std::string text = ReplaceAll(bytes, "\r\n", "\n");
    text = ReplaceAll(text, "\r", "\n");
    return ReplaceAll(text, "\n", "\r\n");
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_text_file: %s\n", what);
    std::abort();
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
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string expected = ReferenceCrLf(input);
    if (NormalizeLineBreaks(Bytes(input)) != Bytes(expected)) Fail("normalised text differs");

    const std::string in = WorkDir() + "/in";
    const std::string saved = WorkDir() + "/saved";
    WriteRaw(in, input);
    try {
        const QByteArray text = LoadTextFile(QString::fromStdString(in));
        if (text != Bytes(expected)) Fail("loaded text differs from the input made CR LF");
        SaveTextFile(QString::fromStdString(saved), text);
        if (ReadRaw(saved) != expected) Fail("saved bytes differ from the input made CR LF");
        if (LoadTextFile(QString::fromStdString(saved)) != text) Fail("load after save differs");
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        Fail("a readable, writable file raised an error");
    }
    if (StrayEntries() != 0) Fail("the save left a file beside the target");
    return 0;
}
