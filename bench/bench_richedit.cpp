// The editor control's load (SetText) and save (Text) paths: code page plus line-break
// conversion, on the widget the editor runs. Runs headless (offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include "platform/RichEdit.h"

namespace {

// Lines of 78 characters and CR LF, `size` bytes in all.
QByteArray Lines(qsizetype size) {
    QByteArray line;
    for (int i = 0; i < 78; ++i) line += static_cast<char>('a' + i % 26);
    line += "\r\n";
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    return text;
}

void BM_SetText(benchmark::State& state) {
    const QByteArray text = Lines(state.range(0));
    TRichEdit edit;
    for (auto _ : state) edit.SetText(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Text(benchmark::State& state) {
    TRichEdit edit;
    edit.SetText(Lines(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(edit.Text());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextLength(benchmark::State& state) {
    TRichEdit edit;
    edit.SetText(Lines(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(edit.TextLength());
}

}  // namespace

BENCHMARK(BM_SetText)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLength)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
