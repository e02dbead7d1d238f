// Loading and saving a 100 MB document: through the file layer alone (its text written as it
// is, with CR LF), and through the editor control as File, Open and File, Save do it (written
// back with the file's own LF breaks); and File, Save after a thousand edits in each encoding
// and style of break, with the peak memory the save adds.
//   build/default/bench/bench_files [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/BenchMain.h"
#include "bench/support/ProcessMemory.h"
#include "document/TextFile.h"
#include "forms/main/MainUnit.h"
#include "platform/EncodingDetection.h"
#include "platform/editor/RichEdit.h"
#include "platform/shell/Application.h"
#include "recovery/JournalWriter.h"

namespace {

constexpr qsizetype kDocumentSize = qsizetype{100} * 1000 * 1000;

// Lines of 70 to 90 characters with LF breaks, text and a few bytes above 0x7F: a large
// log or data file as it comes from elsewhere.
QByteArray MakeDocument() {
    static const char kWords[] =
        "the quick brown fox jumps over the lazy dog \xE9t\xE9 caf\xE9 \x80 ";
    QByteArray text;
    text.reserve(kDocumentSize + 100);
    int line = 0;
    while (text.size() < kDocumentSize) {
        const int length = 70 + (line++ % 21);
        for (int i = 0; i < length; ++i) text += kWords[(line * 7 + i) % (sizeof kWords - 1)];
        text += '\n';
    }
    text.truncate(kDocumentSize);
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString source;
    QString target;
    QByteArray editorText;
    LineBreak lineBreak = LineBreak::Lf;
    Fixture() {
        source = dir.filePath(QStringLiteral("source.txt"));
        target = dir.filePath(QStringLiteral("target.txt"));
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(MakeDocument());
        f.close();
        const DocumentText document = LoadDocumentFile(source);
        editorText = document.text;
        lineBreak = document.lineBreak;
    }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

// Saves the editor's text as File, Save does: from the pieces the editor holds.
void SaveEditor(const TRichEdit& editor, const QString& path, LineBreak lineBreak,
                const TextEncoding::FileEncoding& encoding = {}) {
    const TextSpans spans = [&editor](const TextSpanVisitor& visit) { editor.ForEachSpan(visit); };
    SaveDocumentFile(path, spans, lineBreak, encoding);
}

void LoadThroughFileLayer(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        benchmark::DoNotOptimize(LoadTextFile(f.source));
    }
    state.SetBytesProcessed(state.iterations() * kDocumentSize);
}

void SaveThroughFileLayer(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        SaveTextFile(f.target, f.editorText);
    }
    state.SetBytesProcessed(state.iterations() * f.editorText.size());
}

void LoadIntoEditor(benchmark::State& state) {
    Fixture& f = Files();
    TRichEdit editor;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        const DocumentText document = LoadDocumentFile(f.source);
        editor.SetText(document.text);
    }
    state.SetBytesProcessed(state.iterations() * kDocumentSize);
}

// 100 MB of lines of mostly ASCII with a character of two to four bytes every few words.
QByteArray MakeMixedUtf8() {
    const QByteArray line = QStringLiteral(
                                "Le caf\u00E9 est pr\u00EAt, \u00FCber alles 5 \u20AC zum "
                                "Fr\u00FChst\u00FCck; \u4E2D\u6587 text and more words here "
                                "\U0001F600\n")
                                .toUtf8();
    return line.repeated(kDocumentSize / line.size() + 1).left(kDocumentSize);
}

// 100 MB of bytes of every value, as from a file that holds no text.
QByteArray MakeRandomBytes() {
    QByteArray bytes(kDocumentSize, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (char& b : bytes) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        b = static_cast<char>(state >> 56);
    }
    return bytes;
}

// Telling the encoding of a 100 MB file, the part of a load that reading UTF-8 added.
// range(0): 0 the Windows-1252 file above; 1 the same made UTF-8; 2 UTF-8 with characters of
// every length; 3 ASCII alone; 4 random bytes.
void DetectEncoding(benchmark::State& state) {
    static const QByteArray windows1252 = MakeDocument();
    const auto make = [](int which) {
        switch (which) {
            case 0:
                return windows1252;
            case 1:
                return QString::fromLatin1(windows1252).toUtf8();
            case 2:
                return MakeMixedUtf8();
            case 3: {
                QByteArray ascii = windows1252;
                for (char& c : ascii) c = static_cast<char>(c & 0x7F);
                return ascii;
            }
            default:
                return MakeRandomBytes();
        }
    };
    const QByteArray bytes = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        benchmark::DoNotOptimize(TextEncoding::DetectEncoding(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Each check of UTF-8 alone, on one thread, over the 100 MB of characters of every length
// (range(0): 0 sequence by sequence, 1 SSSE3, 2 AVX2).
void CheckUtf8(benchmark::State& state) {
    static const QByteArray bytes = MakeMixedUtf8();
    const auto check = static_cast<EncodingDetection::Utf8Check>(state.range(0));
    if (!EncodingDetection::CanCheck(check)) {
        state.SkipWithError("not on this processor");
        return;
    }
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        benchmark::DoNotOptimize(
            EncodingDetection::ScanUtf8By(check, bytes.constData(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void SaveFromEditor(benchmark::State& state) {
    Fixture& f = Files();
    TRichEdit editor;
    editor.SetText(f.editorText);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        SaveEditor(editor, f.target, f.lineBreak);
    }
    state.SetBytesProcessed(state.iterations() * f.editorText.size());
}

// A document after editing, in the buffer form with the style and encoding of its file.
struct EditedDocument {
    QByteArray text;
    LineBreak lineBreak;
    TextEncoding::FileEncoding encoding;
};

// range(0): 0 UTF-8 CR LF, 1 UTF-8 LF, 2 Windows-1252 LF, 3 UTF-16 LE CR LF.
EditedDocument SaveCase(int which) {
    const QByteArray windows1252 = Files().editorText;
    const QByteArray utf8 = QString::fromLatin1(windows1252).toUtf8().left(kDocumentSize);
    using E = TextEncoding::Encoding;
    switch (which) {
        case 0:
            return {utf8, LineBreak::CrLf, {E::Utf8, false, {}}};
        case 1:
            return {utf8, LineBreak::Lf, {E::Utf8, false, {}}};
        case 2:
            return {windows1252, LineBreak::Lf, {E::Windows1252, false, {}}};
        default:
            return {utf8, LineBreak::CrLf, {E::Utf16Le, true, {}}};
    }
}

// File, Save of 100 MB after a thousand edits spread over the text, so that the editor holds
// it in some two thousand pieces; with the peak memory the save adds.
void SaveAfterEdits(benchmark::State& state) {
    Fixture& f = Files();
    const EditedDocument d = SaveCase(static_cast<int>(state.range(0)));
    TRichEdit editor;
    editor.SetEncoding(d.encoding.encoding);
    editor.SetText(d.text);
    constexpr int kEdits = 1000;
    for (int i = 0; i < kEdits; ++i) {
        editor.SetSelStart(static_cast<int>(d.text.size() / kEdits * i + 7));
        editor.SetSelText(QStringLiteral("\u00e9dit"));
    }
    qint64 peak = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        ResetPeakMemory();
        const qint64 before = StatusBytes("VmRSS");
        SaveEditor(editor, f.target, d.lineBreak, d.encoding);
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * d.text.size());
}

// File, Save in the main window, after a thousand edits of the 100 MB file (Windows-1252, LF),
// the recovery journal following them: what the save adds beside the writing, such as the
// journal's new base, shows here.
void SaveFromMainWindow(benchmark::State& state) {
    Fixture& f = Files();
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString path = home.filePath(QStringLiteral("doc.txt"));
    if (!QFile::copy(f.source, path)) {
        state.SkipWithError("cannot copy the document");
        return;
    }
    auto form = std::make_unique<TMainForm>();
    form->LoadDocument(path);
    constexpr int kEdits = 1000;
    const int size = form->RichEdit->TextLength();
    qint64 peak = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        state.PauseTiming();
        for (int i = 0; i < kEdits; ++i) {
            form->RichEdit->SetSelStart(size / kEdits * i + 7);
            form->RichEdit->SetSelText(QStringLiteral("x"));
        }
        // The journal's snapshot of the edited text on disk first: its writing is no part
        // of the save.
        form->Journal().Flush();
        state.ResumeTiming();
        ResetPeakMemory();
        const qint64 before = StatusBytes("VmRSS");
        form->Save1->trigger();
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(LoadThroughFileLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveThroughFileLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadIntoEditor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DetectEncoding)
    ->DenseRange(0, 4)
    ->ArgName("1252_utf8_mixed_ascii_random")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CheckUtf8)->DenseRange(0, 2)->ArgName("seq_ssse3_avx2")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFromEditor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SaveAfterEdits)
    ->DenseRange(0, 3)
    ->ArgName("utf8crlf_utf8lf_1252lf_utf16crlf")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(SaveFromMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
