// The editing widget of platform/editor/textedit in-process, on ASCII and on UTF-8 text: load to a
// drawn screen, a keystroke in the middle to a drawn screen, word wrap switched, find of an absent
// string, the text for a save, the layout of a long line without a widget, the rows of a large
// wrapped text counted afresh, Paste and Copy of large texts, and a deletion of all and a Replace
// All with their undo. Runs headless (offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <array>
#include <functional>
#include <memory>

#include "bench/support/BenchMain.h"
#include "bench/support/ProcessMemory.h"
#include "platform/TextRules.h"
#include "platform/editor/textedit/RowMap.h"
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

// UTF-8 rich in characters beyond ASCII: accented Latin, CJK, emoji (a ZWJ family, a flag),
// Hebrew and Arabic among the words, `size` bytes, in lines of about 80 bytes or all on one.
QByteArray MixedUtf8(qsizetype size, bool lines) {
    static const std::array<QByteArray, 10> words = {
        "caf\xC3\xA9 ",
        "na\xC3\xAFve ",
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 ",
        "\xF0\x9F\x98\x80 ",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 ",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 ",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ",
        "words ",
        "e\xCC\x81t\xC3\xA9 "};
    QByteArray text;
    text.reserve(size);
    qsizetype lineStart = 0;
    for (size_t i = 0;; i = (i * 7 + 3) % words.size()) {
        if (text.size() + words[i].size() + 2 > size) break;
        text += words[i];
        if (lines && text.size() - lineStart > 80) {
            text += "\r\n";
            lineStart = text.size();
        }
    }
    return text;
}

// kind 0: 100 MB of lines, 1: 20 MB on one line, both ASCII; 2 and 3: the same in UTF-8 with
// a two-byte character every few words; 4 and 5: 20 MB of lines and 20 MB on one line of
// mixed scripts in UTF-8.
const QByteArray& Text(int kind) {
    static const QByteArray lines100 = BenchLines(100 << 20);
    static const QByteArray oneLine20 = OneLine(20 << 20);
    static const QByteArray utf8Lines100 = WithMultiByte(lines100);
    static const QByteArray utf8OneLine20 = WithMultiByte(oneLine20);
    static const QByteArray mixedLines20 = MixedUtf8(20 << 20, true);
    static const QByteArray mixedOneLine20 = MixedUtf8(20 << 20, false);
    switch (kind) {
        case 0:
            return lines100;
        case 1:
            return oneLine20;
        case 2:
            return utf8Lines100;
        case 3:
            return utf8OneLine20;
        case 4:
            return mixedLines20;
        default:
            return mixedOneLine20;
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

// range(0): the text kind (see Text); range(1): word wrap.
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

// A text set into a view not yet shown, which is then shown and fitted to a slightly smaller
// size, as the window of a file named on the command line is: to the first screen drawn.
// range(0): word wrap.
void BM_LoadHiddenThenShow(benchmark::State& state) {
    const QByteArray& text = Text(0);  // made before the timing
    for (auto _ : state) {
        textedit::TextView view;
        view.SetWordWrap(state.range(0) != 0);
        view.SetText(text);
        view.resize(800, 600);
        view.show();
        view.resize(798, 580);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
}

// The rows of a large wrapped text counted afresh, as a resize of the window counts them:
// range(0) MiB of lines of 80 bytes, each guessed to take two rows.
void BM_RowTotal(benchmark::State& state) {
    textedit::TextBuffer buffer;
    buffer.SetText(BenchLines(state.range(0) << 20));
    textedit::TextLayout layout(buffer);
    layout.SetWrap(true);
    layout.SetWidth(470);
    textedit::RowMap rows(layout);
    for (auto _ : state) {
        rows.Reset();
        benchmark::DoNotOptimize(rows.Total());
    }
    state.counters["lines"] = static_cast<double>(buffer.LineCount());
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

// Lines of 78 bytes and CR LF, `size` bytes in all, with a few characters beyond ASCII in each:
// in UTF-8 an e acute, a CJK ideograph and an emoji, in the code page an e acute and a euro sign.
QByteArray MixedLines(qsizetype size, bool utf8) {
    QByteArray line = utf8 ? QByteArray("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 ")
                           : QByteArray("caf\xE9 \x80 ");
    while (line.size() < 78) line += static_cast<char>('a' + line.size() % 26);
    line += "\r\n";
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    return text;
}

TextEncoding::Encoding Utf8OrCodePage(bool utf8) {
    return utf8 ? TextEncoding::Encoding::Utf8 : TextEncoding::Encoding::Windows1252;
}

// range(0): MiB of buffer bytes pasted into an empty document; range(1): UTF-8 (else the code
// page); range(2): word wrap; range(3): the text offered as characters (0), or as the UTF-8
// bytes of text/plain;charset=utf-8 (1). The clipboard holds the text as another program would
// offer it: LF breaks.
void BM_Paste(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const QByteArray bytes = MixedLines(state.range(0) << 20, utf8);
    const QString text = TextRules::ForDisplay(bytes, Utf8OrCodePage(utf8));
    if (state.range(3) != 0) {
        auto offered = std::make_unique<QMimeData>();
        offered->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
        QGuiApplication::clipboard()->setMimeData(offered.release());  // the clipboard's now
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
    textedit::TextView view;
    view.resize(800, 600);
    view.SetWordWrap(state.range(2) != 0);
    view.SetEncoding(Utf8OrCodePage(utf8));
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        view.SetText(QByteArray());
        state.ResumeTiming();
        view.Paste();
        benchmark::DoNotOptimize(view.verticalScrollBar()->maximum());
    }
    if (view.Buffer().Size() != bytes.size()) state.SkipWithError("the paste lost bytes");
    QGuiApplication::clipboard()->clear();
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The rules alone, without the widget: range(0) MiB of buffer bytes, range(1) UTF-8; range(2):
// 0 the clipboard's text brought into the buffer's form, 1 the buffer's bytes made the
// clipboard's text, 2 the same as UTF-8.
void BM_TextRules(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const QByteArray bytes = MixedLines(state.range(0) << 20, utf8);
    const QString text = TextRules::ForDisplay(bytes, Utf8OrCodePage(utf8));
    for (auto _ : state) {
        switch (state.range(2)) {
            case 0:
                benchmark::DoNotOptimize(TextRules::FromOutside(text, Utf8OrCodePage(utf8)));
                break;
            case 1:
                benchmark::DoNotOptimize(TextRules::ForDisplay(bytes, Utf8OrCodePage(utf8)));
                break;
            default:
                benchmark::DoNotOptimize(TextRules::ForDisplayUtf8(bytes, Utf8OrCodePage(utf8)));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Copy of the whole text: range(0) MiB, range(1) UTF-8, range(2): the text edited first, so
// that it is in pieces; range(3): the text then read back from the clipboard, as a paste in
// another program would. The counters: the resident set kept after the copy and its peak
// during it, above what it was before.
void BM_CopyAll(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const bool read = state.range(3) != 0;
    textedit::TextView view;
    view.resize(800, 600);
    view.SetEncoding(Utf8OrCodePage(utf8));
    view.show();
    view.SetText(MixedLines(state.range(0) << 20, utf8));
    if (state.range(2) != 0) {
        view.SetSelection(view.Buffer().Size() / 2, view.Buffer().Size() / 2);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&view, &key);
    }
    view.SelectAll();
    qsizetype kept = 0;
    qsizetype peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QGuiApplication::clipboard()->clear();
        const qsizetype before = StatusBytes("VmRSS");
        ResetPeakMemory();
        state.ResumeTiming();
        view.Copy();
        if (read) benchmark::DoNotOptimize(QGuiApplication::clipboard()->text());
        state.PauseTiming();
        kept = StatusBytes("VmRSS") - before;
        peak = StatusBytes("VmHWM") - before;
        state.ResumeTiming();
    }
    state.counters["kept_MiB"] = double(kept) / (1 << 20);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    QGuiApplication::clipboard()->clear();
    state.SetBytesProcessed(state.iterations() * view.Buffer().Size());
}

// 20 MB of lines of common words, CR LF.
const QByteArray& Prose() {
    static const QByteArray text = [] {
        const QByteArray line =
            "the quick brown fox jumps over the lazy dog and the cat sleeps\r\n";
        QByteArray t;
        t.reserve(20 << 20);
        while (t.size() + line.size() <= (20 << 20)) t += line;
        return t;
    }();
    return text;
}

void SendKey(QWidget& w, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &e);
}

// The 20 MB of prose after many edits. range(0): 0 Replace All of "the" (about 1,000,000
// matches, one change), 1 2,000 characters typed each at another place (the text then in some
// 4,000 pieces, just under the number at which they are joined). range(1), what is timed: 0 a
// thousand Ctrl+Right from the middle, 1 Find with Whole word of "own" (found only inside
// "brown", so every candidate is checked for word bounds), 2 a keystroke in the middle and the
// screen drawn, 3 Undo of the last change (then redone, untimed).
void BM_AfterManyEdits(benchmark::State& state) {
    textedit::TextView view;
    view.resize(800, 600);
    view.show();
    view.SetEncoding(TextEncoding::Encoding::Utf8);
    view.SetText(Prose());
    if (state.range(0) == 0) {
        view.ReplaceAll("the", "a", true, false);
    } else {
        const qsizetype size = view.Buffer().Size();
        for (qsizetype i = 0; i < 2000; ++i) {
            const qsizetype at = (i * 7919 % 2000) * (size / 2000);
            view.SetSelection(at, at);
            SendKey(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        }
    }
    const qsizetype mid = view.Buffer().LineStart(view.Buffer().LineCount() / 2);
    const qsizetype size = view.Buffer().Size();
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0:
                state.PauseTiming();
                view.SetSelection(mid, mid);
                state.ResumeTiming();
                for (int i = 0; i < 1000; ++i) SendKey(view, Qt::Key_Right, Qt::ControlModifier);
                break;
            case 1:
                benchmark::DoNotOptimize(view.Find("own", 0, size, true, true));
                break;
            case 2:
                view.SetSelection(mid, mid);
                SendKey(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                benchmark::DoNotOptimize(view.viewport()->grab());
                break;
            default:
                view.Undo();
                state.PauseTiming();
                view.Redo();
                state.ResumeTiming();
        }
    }
}

// Cut of `range(0)` MiB but its first line, the clipboard then holding the text: the resident
// set kept above what it was before, and its peak during the cut.
void BM_CutAll(benchmark::State& state) {
    const QByteArray text = MixedLines(state.range(0) << 20, false);
    textedit::TextView view;
    view.resize(800, 600);
    view.show();
    view.SetEncoding(TextEncoding::Encoding::Windows1252);
    qsizetype kept = 0;
    qsizetype peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.SetText(text);
        view.SetSelection(view.Buffer().LineStart(1), view.Buffer().Size());
        QGuiApplication::clipboard()->clear();
        const qsizetype before = StatusBytes("VmRSS");
        ResetPeakMemory();
        state.ResumeTiming();
        view.Cut();
        state.PauseTiming();
        kept = StatusBytes("VmRSS") - before;
        peak = StatusBytes("VmHWM") - before;
        view.SetText(QByteArray());
        state.ResumeTiming();
    }
    state.counters["kept_MiB"] = double(kept) / (1 << 20);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    QGuiApplication::clipboard()->clear();
}

// Copy of the whole of `range(0)` MiB just loaded, then Paste of it at the end, in one
// document; range(1): UTF-8 (else the code page). Both are timed; the counter: the peak of the
// resident set during them, above what it was before.
void BM_CopyThenPaste(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const QByteArray text = MixedLines(state.range(0) << 20, utf8);
    textedit::TextView view;
    view.resize(800, 600);
    view.show();
    view.SetEncoding(Utf8OrCodePage(utf8));
    qsizetype peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.SetText(text);
        view.SelectAll();
        QGuiApplication::clipboard()->clear();
        const qsizetype before = StatusBytes("VmRSS");
        ResetPeakMemory();
        state.ResumeTiming();
        view.Copy();
        view.SetSelection(view.Buffer().Size(), view.Buffer().Size());
        view.Paste();
        state.PauseTiming();
        peak = StatusBytes("VmHWM") - before;
        if (view.Buffer().Size() != 2 * text.size()) state.SkipWithError("the paste lost bytes");
        view.SetText(QByteArray());
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

// Times `edit` of `text` loaded into a view in the code page, after `prepare`; with `undo`,
// the Undo of the edit instead. The counters: the resident set kept after what is timed and
// its peak during it, above what it was before. `sizeAfter`: the text's size after it.
void TimeEditAndMemory(benchmark::State& state, const QByteArray& text, bool undo,
                       const std::function<void(textedit::TextView&)>& prepare,
                       const std::function<void(textedit::TextView&)>& edit, qsizetype sizeAfter) {
    textedit::TextView view;
    view.resize(800, 600);
    view.show();
    view.SetEncoding(TextEncoding::Encoding::Windows1252);
    qsizetype kept = 0;
    qsizetype peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.SetText(text);
        prepare(view);
        if (undo) edit(view);
        const qsizetype before = StatusBytes("VmRSS");
        ResetPeakMemory();
        state.ResumeTiming();
        if (undo) {
            view.Undo();
        } else {
            edit(view);
        }
        state.PauseTiming();
        kept = StatusBytes("VmRSS") - before;
        peak = StatusBytes("VmHWM") - before;
        if (view.Buffer().Size() != sizeAfter) state.SkipWithError("wrong text");
        view.SetText(QByteArray());
        state.ResumeTiming();
    }
    state.counters["kept_MiB"] = double(kept) / (1 << 20);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

// Select All and Delete (range(1) = 0) or Backspace (1) in `range(0)` MiB just loaded, in the
// code page; range(2): 0 the deletion is timed, 1 its Undo. The counters as TimeEditAndMemory.
void BM_DeleteAll(benchmark::State& state) {
    const QByteArray text = MixedLines(state.range(0) << 20, false);
    const int key = state.range(1) != 0 ? Qt::Key_Backspace : Qt::Key_Delete;
    const bool undo = state.range(2) != 0;
    TimeEditAndMemory(
        state, text, undo, [](textedit::TextView& view) { view.SelectAll(); },
        [key](textedit::TextView& view) { SendKey(view, key, Qt::NoModifier); },
        undo ? text.size() : 0);
}

// Replace All of "caf" by "tea" in `range(0)` MiB of lines just loaded (one match a line), in
// the code page; range(1): 0 the Replace All is timed, 1 its Undo.
void BM_ReplaceAllThenUndo(benchmark::State& state) {
    const QByteArray text = MixedLines(state.range(0) << 20, false);
    TimeEditAndMemory(
        state, text, state.range(1) != 0, [](textedit::TextView&) {},
        [](textedit::TextView& view) { view.ReplaceAll("caf", "tea", true, false); }, text.size());
}

}  // namespace

BENCHMARK(BM_Paste)
    ->ArgsProduct({{10, 100}, {0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"MiB", "utf8", "wrap", "bytes"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRules)
    ->ArgsProduct({{100}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"MiB", "utf8", "way"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAll)
    ->ArgsProduct({{10, 100}, {0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"MiB", "utf8", "edited", "read"})
    ->Iterations(5)  // reading the resident set between copies costs more than a copy
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOfALongLine)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"wrap", "utf8"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDraw)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"kind", "wrap"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHiddenThenShow)->Arg(0)->Arg(1)->ArgName("wrap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowTotal)->Arg(20)->Arg(100)->Arg(1024)->ArgName("MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInTheMiddle)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"kind", "wrap"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapToggle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlEndInAWrappedLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsent)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 2}})
    ->ArgNames({"case", "edited", "kind"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextForSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterManyEdits)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"edits", "op"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutAll)->Arg(100)->ArgName("MiB")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyThenPaste)
    ->ArgsProduct({{100}, {0, 1}})
    ->ArgNames({"MiB", "utf8"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAll)
    ->ArgsProduct({{100}, {0, 1}, {0, 1}})
    ->ArgNames({"MiB", "backspace", "undo"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllThenUndo)
    ->ArgsProduct({{100}, {0, 1}})
    ->ArgNames({"MiB", "undo"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
