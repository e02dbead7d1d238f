// The editing widget of platform/editor/textedit in-process, on ASCII and on UTF-8 text: load to a
// drawn screen, a keystroke in the middle to a drawn screen, word wrap switched, find of an absent
// string, the text for a save, and the layout of a long line without a widget. Runs headless
// (offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QPixmap>

#include "bench/support/BenchMain.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"
#include "platform/editor/textedit/TextView.h"

namespace {

QByteArray OneLine(qsizetype size) {
    QByteArray text;
    text.reserve(size);
    while (text.size() + 11 <= size) text += "abcdefgh ij";
    return text;
}

// UTF-8 text of the same size: a two-byte character every few words.
QByteArray WithMultiByte(QByteArray text) {
    return text.replace("xyz", "x\xC3\xA9").replace("h ij", "h \xC3\xA9j");
}

// kind 0: 100 MB of lines, 1: 20 MB on one line, both ASCII; 2 and 3: the same in UTF-8.
const QByteArray& Text(int kind) {
    static const QByteArray lines100 = BenchLines(100 << 20);
    static const QByteArray oneLine20 = OneLine(20 << 20);
    static const QByteArray utf8Lines100 = WithMultiByte(lines100);
    static const QByteArray utf8OneLine20 = WithMultiByte(oneLine20);
    switch (kind) {
        case 0:
            return lines100;
        case 1:
            return oneLine20;
        case 2:
            return utf8Lines100;
        default:
            return utf8OneLine20;
    }
}

TextEncoding::Encoding EncodingOf(int kind) {
    return kind >= 2 ? TextEncoding::Encoding::Utf8 : TextEncoding::Encoding::Windows1252;
}

struct Shown {
    textedit::TextView view;
    Shown(int kind, bool wrap) {
        view.resize(800, 600);
        view.SetWordWrap(wrap);
        view.show();
        view.SetEncoding(EncodingOf(kind));
        view.SetText(Text(kind));
        Draw();
    }
    void Draw() { benchmark::DoNotOptimize(view.viewport()->grab()); }
    void Middle() {
        const qsizetype mid = view.Buffer().Size() / 2;
        view.SetSelection(mid, mid);
        view.EnsureCaretVisible();
        Draw();
    }
};

// range(0): 0 = 100 MB of lines, 1 = 20 MB on one line, 2 and 3 the same in UTF-8;
// range(1): word wrap.
void BM_LoadAndDraw(benchmark::State& state) {
    textedit::TextView view;
    view.resize(800, 600);
    view.SetWordWrap(state.range(1) != 0);
    view.SetEncoding(EncodingOf(static_cast<int>(state.range(0))));
    view.show();
    for (auto _ : state) {
        view.SetText(Text(static_cast<int>(state.range(0))));
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
}

void BM_KeystrokeInTheMiddle(benchmark::State& state) {
    Shown s(static_cast<int>(state.range(0)), state.range(1) != 0);
    s.Middle();
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&s.view, &key);
        s.Draw();
    }
}

// Ctrl+End then Ctrl+Home in the 20 MB line with wrap on: every row of it is found.
void BM_CtrlEndInAWrappedLine(benchmark::State& state) {
    Shown s(1, true);
    for (auto _ : state) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&s.view, &end);
        s.Draw();
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        QApplication::sendEvent(&s.view, &home);
        s.Draw();
        s.view.SetWordWrap(false);  // forget the rows found
        s.view.SetWordWrap(true);
    }
}

void BM_WrapToggle(benchmark::State& state) {
    Shown s(0, false);
    s.Middle();
    bool wrap = false;
    for (auto _ : state) {
        wrap = !wrap;
        s.view.SetWordWrap(wrap);
        s.Draw();
    }
}

// range(0): match case; range(1): edited first (the text is then in pieces, searched in place);
// range(2): the text kind (0 or 2).
void BM_FindAbsent(benchmark::State& state) {
    Shown s(static_cast<int>(state.range(2)), false);
    if (state.range(1) != 0) {
        s.Middle();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&s.view, &key);
    }
    const qsizetype size = s.view.Buffer().Size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.view.Find("Quillet!", 0, size, state.range(0) != 0, false));
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_TextForSave(benchmark::State& state) {
    Shown s(0, false);
    s.Middle();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&s.view, &key);
    for (auto _ : state) benchmark::DoNotOptimize(s.view.Buffer().Text());
    state.SetBytesProcessed(state.iterations() * s.view.Buffer().Size());
}

// The layout alone, with no widget: the rows of a whole 20 MB line wrapped to 800 pixels
// (range(0) = 1), or the x of its end without wrap (0), from an empty cache; range(1): UTF-8.
void BM_LayoutOfALongLine(benchmark::State& state) {
    textedit::TextBuffer buffer;
    buffer.SetUtf8(state.range(1) != 0);
    buffer.SetText(Text(state.range(1) != 0 ? 3 : 1));
    textedit::TextLayout layout(buffer);
    layout.SetWrap(state.range(0) != 0);
    layout.SetWidth(800);
    const qsizetype end = buffer.LineEnd(0);
    for (auto _ : state) {
        layout.Reset();
        const textedit::TextLayout::Row row = layout.RowOf(0, end);
        benchmark::DoNotOptimize(layout.XOf(row, end));
    }
    state.SetBytesProcessed(state.iterations() * end);
}

}  // namespace

BENCHMARK(BM_LayoutOfALongLine)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"wrap", "utf8"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDraw)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"kind", "wrap"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInTheMiddle)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"kind", "wrap"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapToggle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlEndInAWrappedLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsent)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 2}})
    ->ArgNames({"case", "edited", "kind"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextForSave)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
