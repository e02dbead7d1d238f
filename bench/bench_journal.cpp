// A keystroke in the main window with the recovery journal following every edit, against the
// same window with the journal unhooked: 1 MB and 100 MB of lines, 20 MB on one line, word wrap
// on and off. The document is read from a file, as Open reads it, so the journal's first edit
// takes the whole text as its snapshot. Runs headless.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <memory>

#include "bench/support/BenchMain.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "recovery/JournalWriter.h"

namespace {

QByteArray OneLine(qsizetype size) {
    QByteArray text;
    text.reserve(size);
    while (text.size() + 11 <= size) text += "abcdefgh ij";
    return text;
}

// range(0): size; range(1): one line; range(2): word wrap; range(3): journal on.
void BM_KeystrokeJournaled(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString path = home.filePath(QStringLiteral("doc.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the document");
            return;
        }
        file.write(state.range(1) ? OneLine(state.range(0)) : BenchLines(state.range(0)));
    }
    auto form = std::make_unique<TMainForm>();
    form->resize(800, 600);
    form->show();
    form->LoadDocument(path);
    if (form->RichEdit->WordWrap() != (state.range(2) != 0))
        form->RichEdit->SetWordWrap(state.range(2) != 0);
    if (!state.range(3)) form->RichEdit->OnEdit = nullptr;
    form->RichEdit->SetSelStart(form->RichEdit->TextLength() / 2);
    form->RichEdit->SetSelLength(0);
    QWidget* target = form->RichEdit->focusProxy();
    // The slowest key too: the first one hands the whole text to the journal.
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        benchmark::DoNotOptimize(form->RichEdit->grab());
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["journal_bytes"] = 0;
    if (state.range(3)) {
        form->Journal().Flush();
        state.counters["journal_bytes"] =
            static_cast<double>(QFileInfo(form->Journal().Path()).size());
    }
    DocModified = 0;
    form.reset();
}

double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The journal's first snapshot of a document just read, 100 MB of lines: the first key, then
// the wait until the journal holds it. "snapshot_ms" is that wait (the write, its fdatasync
// and the rename, on the journal's thread), "snapshot_cpu_ms" the processor time the process
// spent in it, which whole-program keys-to-idle sees.
void BM_FirstSnapshot(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString path = home.filePath(QStringLiteral("doc.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the document");
            return;
        }
        file.write(BenchLines(state.range(0)));
    }
    auto form = std::make_unique<TMainForm>();
    form->resize(800, 600);
    form->show();
    double wallMs = 0, cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->LoadDocument(path);
        form->RichEdit->SetSelStart(form->RichEdit->TextLength() / 2);
        QApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(form->RichEdit->focusProxy(), &press);
        QElapsedTimer timer;
        timer.start();
        const double cpu = ProcessCpuMs();
        form->Journal().Flush();
        cpuMs = std::max(cpuMs, ProcessCpuMs() - cpu);
        wallMs = std::max(wallMs, timer.nsecsElapsed() / 1e6);
        DocModified = 0;
    }
    state.counters["snapshot_ms"] = wallMs;
    state.counters["snapshot_cpu_ms"] = cpuMs;
    form.reset();
}

// Replace All of a word in every line of 20 MB: about 700,000 edits for the journal, against
// the same with the journal unhooked. range(0): journal on. "flush_ms" is how long the
// journal then takes to have them all on disk, off the editor's thread.
void BM_ReplaceAllJournaled(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString path = home.filePath(QStringLiteral("doc.txt"));
    QByteArray text;
    while (text.size() < 20 * 1000 * 1000)
        text += "the quick brown fox jumps over the lazy dog\r\n";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the document");
            return;
        }
        file.write(text);
    }
    auto form = std::make_unique<TMainForm>();
    form->resize(800, 600);
    form->show();
    if (!state.range(0)) form->RichEdit->OnEdit = nullptr;
    double flushMs = 0;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->LoadDocument(path);
        QApplication::processEvents();
        state.ResumeTiming();
        replaced = form->RichEdit->ReplaceAll(QStringLiteral("the"), QStringLiteral("a"), 0);
        QApplication::processEvents();
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        form->Journal().Flush();
        flushMs = std::max(flushMs, timer.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    state.counters["replaced"] = replaced;
    state.counters["flush_ms"] = flushMs;
    DocModified = 0;
    form.reset();
}

}  // namespace

BENCHMARK(BM_ReplaceAllJournaled)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstSnapshot)->Arg(100 << 20)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KeystrokeJournaled)
    ->Args({1 << 20, 0, 1, 0})
    ->Args({1 << 20, 0, 1, 1})
    ->Args({100 << 20, 0, 1, 0})
    ->Args({100 << 20, 0, 1, 1})
    ->Args({100 << 20, 0, 0, 1})
    ->Args({20 << 20, 1, 1, 0})
    ->Args({20 << 20, 1, 1, 1})
    ->Args({20 << 20, 1, 0, 1})
    ->ArgNames({"size", "oneline", "wrap", "journal"})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
