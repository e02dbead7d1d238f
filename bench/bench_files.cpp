// Loading and saving a 100 MB document: through the file layer alone (its text written as it
// is, with CR LF), and through the editor control as File, Open and File, Save do it (written
// back with the file's own LF breaks).
//   build/default/bench/bench_files [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/support/BenchMain.h"
#include "document/TextFile.h"
#include "platform/editor/RichEdit.h"
#include "platform/shell/Application.h"

namespace {

constexpr qsizetype kDocumentSize = 100 * 1000 * 1000;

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

// Telling the encoding of the 100 MB file (range(0) = 0: the Windows-1252 one above; 1: the
// same made UTF-8), the part of a load that reading UTF-8 added.
void DetectEncoding(benchmark::State& state) {
    static const QByteArray windows1252 = MakeDocument();
    static const QByteArray utf8 = QString::fromLatin1(windows1252).toUtf8();
    const QByteArray& bytes = state.range(0) != 0 ? utf8 : windows1252;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        benchmark::DoNotOptimize(TextEncoding::DetectEncoding(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void SaveFromEditor(benchmark::State& state) {
    Fixture& f = Files();
    TRichEdit editor;
    editor.SetText(f.editorText);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        SaveDocumentFile(f.target, editor.Text(), f.lineBreak);
    }
    state.SetBytesProcessed(state.iterations() * f.editorText.size());
}

}  // namespace

BENCHMARK(LoadThroughFileLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveThroughFileLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadIntoEditor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DetectEncoding)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFromEditor)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
