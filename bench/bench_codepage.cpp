// The code page's byte <-> character conversion, over a text of every byte value.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include "platform/CodePage.h"
#include "platform/TextEncoding.h"

namespace {

// Since 7 is odd, i * 7 + 3 modulo 256 takes each byte value once in any 256 consecutive
// positions: 3, 10, 17 and so on, wrapping to 6 at i = 37.
QByteArray Sample(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

void BM_Decode(benchmark::State& state) {
    const QByteArray bytes = Sample(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(CodePage::Decode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Encode(benchmark::State& state) {
    // Decoding happens once, ahead of the loop, so only the encoding is timed.
    const QString text = CodePage::Decode(Sample(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CodePage::Encode(text));
    // text.size() counts QChar units, so the reported rate is UTF-16 units per second.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Admit(benchmark::State& state) {
    const QString text = CodePage::Decode(Sample(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextEncoding::EncodeEntered(text, TextEncoding::Encoding::Windows1252));
    state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

// 1 MiB and 20 MiB: with a linear conversion the second takes about twenty times as long.
BENCHMARK(BM_Decode)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Admit)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
