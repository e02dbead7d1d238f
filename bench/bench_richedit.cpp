// The editor control through TRichEdit, as the forms use it: load (SetText), save (Text), a
// keystroke, scrolling, selecting, switching word wrap. Runs headless.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QPixmap>

#include "bench/support/BenchMain.h"
#include "platform/editor/RichEdit.h"

namespace {

void BM_SetText(benchmark::State& state) {
    const QByteArray text = BenchLines(state.range(0));
    TRichEdit edit;
    // The same editor is reused, so from the second iteration on SetText replaces a text of the
    // same size instead of filling an empty control.
    for (auto _ : state) edit.SetText(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Text(benchmark::State& state) {
    TRichEdit edit;
    edit.SetText(BenchLines(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(edit.Text());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextLength(benchmark::State& state) {
    TRichEdit edit;
    edit.SetText(BenchLines(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(edit.TextLength());
}

// Adds whole 11-byte groups only, so the result can fall up to 10 bytes short: 20 << 20 gives
// 20971511 bytes, 9 under. The space in each group gives word wrap a place to break, and there is
// no line break at all.
QByteArray OneLine(qsizetype size) {
    QByteArray text;
    text.reserve(size);
    while (text.size() + 11 <= size) text += "abcdefgh ij";
    return text;
}

// A shown editor holding `size` bytes (lines of 80, or one line), caret in the middle.
struct Shown {
    TRichEdit edit;
    Shown(qsizetype size, bool oneLine, bool wrap) {
        edit.resize(800, 600);
        edit.SetWordWrap(wrap);
        edit.show();
        edit.SetText(oneLine ? OneLine(size) : BenchLines(size));
        edit.SetSelStart(edit.TextLength() / 2);
        edit.SetSelLength(0);
        // The first drawing of the new text is done here, so the timed loops start from an editor
        // already drawn once.
        Draw();
    }
    // grab() renders the widget into a pixmap before it returns, so the painting falls inside the
    // timing without running the event loop.
    void Draw() { benchmark::DoNotOptimize(edit.grab()); }
    void Key(Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        // sendEvent delivers the key before returning and does not take ownership, so the event
        // can live on the stack.
        QApplication::sendEvent(edit.focusProxy(), &press);
    }
};

// range(0): size; range(1): one line; range(2): word wrap. A key, then the screen drawn.
void BM_Keystroke(benchmark::State& state) {
    Shown s(state.range(0), state.range(1) != 0, state.range(2) != 0);
    // The typed characters stay in the text, so it grows by one key per iteration.
    for (auto _ : state) {
        s.Key(Qt::Key_X, QStringLiteral("x"));
        s.Draw();
    }
}

void BM_PageDown(benchmark::State& state) {
    Shown s(state.range(0), false, true);
    for (auto _ : state) {
        s.Key(Qt::Key_PageDown);
        s.Draw();
    }
}

void BM_ShiftDownSelect(benchmark::State& state) {
    Shown s(state.range(0), false, true);
    for (auto _ : state) {
        // Built by hand because Key() sends its events without modifiers; Shift makes each Down
        // extend the selection, which is not reset between iterations.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
        QApplication::sendEvent(s.edit.focusProxy(), &press);
        s.Draw();
    }
}

void BM_WrapToggle(benchmark::State& state) {
    Shown s(state.range(0), false, false);
    // Matches the wrap setting given to Shown, so the first flip is a real change. Four iterations
    // go on, off, on, off, and the reported time averages both directions.
    bool wrap = false;
    for (auto _ : state) {
        wrap = !wrap;
        s.edit.SetWordWrap(wrap);
        s.Draw();
    }
}

}  // namespace

// A fixed iteration count keeps the library from choosing its own, and so bounds how far the
// typing alters the text.
BENCHMARK(BM_Keystroke)
    ->Args({1 << 20, 0, 1})
    ->Args({1 << 20, 0, 0})
    ->ArgNames({"size", "oneline", "wrap"})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
// The large cases: a few rounds only.
BENCHMARK(BM_Keystroke)
    ->Args({100 << 20, 0, 1})
    ->Args({100 << 20, 0, 0})
    ->Args({20 << 20, 1, 1})
    ->Args({20 << 20, 1, 0})
    ->ArgNames({"size", "oneline", "wrap"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Arg(1 << 20)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftDownSelect)->Arg(1 << 20)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapToggle)
    ->Arg(1 << 20)
    ->Arg(100 << 20)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetText)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLength)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
