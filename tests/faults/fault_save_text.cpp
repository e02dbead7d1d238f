// A save through the document writer, for the fault tests to break: they limit its file size,
// take its rights away, or kill it at a random moment.
//   fault_save_text [--fsize BYTES] [--as-nobody] [--cache DIR] [--pieces N] save TARGET SOURCE
//       saves SOURCE's bytes as the text of TARGET once; exit 0, or the error's message on
//       stderr and exit 3. With --pieces, SOURCE (CR LF breaks) is the editor's text held in N
//       pieces of about the same length, saved as a document with CR LF breaks.
//   fault_save_text [--cache DIR] loop TARGET SOURCE_A SOURCE_B
//       says "ready" on stdout, then saves A, B, A, B ... until it is killed
//   fault_save_text [--cache DIR] restore
//       puts back what killed saves kept, as a start of the editor does; prints one line a
//       kept copy: "restored PATH" or "kept PATH COPY"
// --cache sets $XDG_CACHE_HOME, where an in-place save keeps the old content.
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/TextFile.h"
#include "platform/Exception.h"
#include "platform/files/InPlaceFile.h"

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 3;
constexpr uid_t kNobody = 65534;

QByteArray ReadSource(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fault_save_text: cannot read %s\n", path);
        std::exit(kUsage);
    }
    return file.readAll();
}

// The size limit applies to every file the process writes; the signal is ignored so that the
// write fails with EFBIG, as it does for a program that handles it.
void LimitFileSize(long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(kUsage);
}

void BecomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        std::perror("fault_save_text: cannot become nobody");
        std::exit(kUsage);
    }
}

// The text in `count` pieces of about the same length, as an edited text is held.
TextSpans InPieces(const QByteArray& text, long count) {
    return [&text, count](const TextSpanVisitor& visit) {
        for (long i = 0; i < count; ++i) {
            const qsizetype from = text.size() * i / count;
            const qsizetype to = text.size() * (i + 1) / count;
            if (!visit(text.constData() + from, to - from)) return;
        }
    };
}

// The source whole, or as the text of a document held in pieces.
void SaveOnce(const QString& target, const QByteArray& source, long pieces) {
    if (pieces > 0) {
        SaveDocumentFile(target, InPieces(source, pieces), LineBreak::CrLf);
    } else {
        SaveTextFile(target, source);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    long fsize = -1;
    long pieces = 0;
    bool nobody = false;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--fsize" && i + 1 < args.size()) {
            fsize = std::stol(args[++i]);
        } else if (args[i] == "--cache" && i + 1 < args.size()) {
            ::setenv("XDG_CACHE_HOME", args[++i].c_str(), 1);
        } else if (args[i] == "--pieces" && i + 1 < args.size()) {
            pieces = std::stol(args[++i]);
        } else if (args[i] == "--as-nobody") {
            nobody = true;
        } else {
            return kUsage;
        }
    }
    if (i >= args.size()) return kUsage;
    const std::string mode = args[i++];
    if (mode == "restore") {
        if (nobody) BecomeNobody();
        for (const TKeptCopy& kept : RestoreKeptCopies()) {
            if (kept.Restored) {
                std::printf("restored %s\n", qPrintable(kept.Path));
            } else {
                std::printf("kept %s %s\n", qPrintable(kept.Path), qPrintable(kept.KeptAs));
            }
        }
        return 0;
    }
    std::vector<QByteArray> sources;
    if (mode == "save" && args.size() - i == 2) {
        sources.push_back(ReadSource(args[i + 1].c_str()));
    } else if (mode == "loop" && args.size() - i == 3) {
        sources.push_back(ReadSource(args[i + 1].c_str()));
        sources.push_back(ReadSource(args[i + 2].c_str()));
    } else {
        return kUsage;
    }
    const QString target = QString::fromLocal8Bit(args[i].c_str());
    if (nobody) BecomeNobody();
    if (fsize >= 0) LimitFileSize(fsize);
    try {
        if (mode == "save") {
            SaveOnce(target, sources[0], pieces);
            return 0;
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (std::size_t n = 0;; ++n) SaveTextFile(target, sources[n % 2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return kFailed;
    }
}
