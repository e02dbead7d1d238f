// Searching and replacing through the editor control, as Find Next and Replace All do it:
// Find Next for a text that is nowhere in a 100 MB document (Windows-1252 or UTF-8, as loaded
// or right after an edit), and Replace All of a word that stands in every line of a 20 MB one
// (then its Undo).
//   build/default/bench/bench_search [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "bench/support/BenchMain.h"
#include "platform/editor/RichEdit.h"
#include "platform/shell/Application.h"

namespace {

// Lines of 70 to 90 characters with CR LF breaks, text and a few bytes above 0x7F; "the"
// stands two or three times in every line.
// In UTF-8 (utf8) the same words, their accented letters and the euro sign as UTF-8.
QByteArray MakeDocument(qsizetype size, bool utf8 = false) {
    constexpr std::string_view kCodePageWords =
        "the quick brown fox jumps over the lazy dog \xE9t\xE9 caf\xE9 \x80 The ";
    constexpr std::string_view kUtf8Words =
        "the quick brown fox jumps over the lazy dog \xC3\xA9t\xC3\xA9 caf\xC3\xA9 \xE2\x82\xAC "
        "The ";
    const std::string_view words = utf8 ? kUtf8Words : kCodePageWords;
    const auto count = static_cast<qsizetype>(words.size());
    QByteArray text;
    text.reserve(size + 100);
    int line = 0;
    while (text.size() < size) {
        const int length = 70 + (line++ % 21);
        for (int i = 0; i < length; ++i) text += words[(line * 7 + i) % count];
        text += "\r\n";
    }
    text.truncate(size);
    return text;
}

// An editor on the screen, as the main window shows it: word wrap on.
std::unique_ptr<TRichEdit> ShownEditor(const QByteArray& text, bool utf8 = false) {
    auto editor = std::make_unique<TRichEdit>();
    editor->SetEncoding(utf8 ? TextEncoding::Encoding::Utf8 : TextEncoding::Encoding::Windows1252);
    editor->resize(700, 480);
    editor->SetWordWrap(true);
    editor->show();
    editor->SetText(text);
    QApplication::processEvents();
    return editor;
}

// Loaded once (it takes seconds); released in main, before the application ends.
std::unique_ptr<TRichEdit> largeEditor;
std::unique_ptr<TRichEdit> largeUtf8Editor;

TRichEdit& LargeEditor() {
    if (!largeEditor) largeEditor = ShownEditor(MakeDocument(qsizetype{100} * 1000 * 1000));
    return *largeEditor;
}

TRichEdit& LargeUtf8Editor() {
    if (!largeUtf8Editor)
        largeUtf8Editor = ShownEditor(MakeDocument(qsizetype{100} * 1000 * 1000, true), true);
    return *largeUtf8Editor;
}

// range(0): the search options.
void FindNextAbsent(benchmark::State& state) {
    TRichEdit& editor = LargeEditor();
    const auto options = static_cast<TSearchTypes>(state.range(0));
    const QString absent = QStringLiteral("the quick brown cat");
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        const int found = editor.FindText(absent, 0, editor.TextLength(), options);
        if (found != -1) state.SkipWithError("found what is not there");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * editor.TextLength());
}

// Find Next of a five-letter word that is nowhere. range(0): the search options; range(1):
// a character typed in the middle just before each search (the text is then in pieces);
// range(2): the document is UTF-8; range(3): the word, 0 "zebra", 1 "kiosk" (in UTF-8 its k
// and s also match the Kelvin sign and the long s, so a match can have many lengths).
void FindNextAbsentWord(benchmark::State& state) {
    TRichEdit& editor = state.range(2) != 0 ? LargeUtf8Editor() : LargeEditor();
    const auto options = static_cast<TSearchTypes>(state.range(0));
    const QString absent = state.range(3) != 0 ? QStringLiteral("kiosk") : QStringLiteral("zebra");
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        if (state.range(1) != 0) {
            state.PauseTiming();
            editor.SetSelStart(editor.TextLength() / 2);
            editor.SetSelText(QStringLiteral("x"));
            state.ResumeTiming();
        }
        const int found = editor.FindText(absent, 0, editor.TextLength(), options);
        if (found != -1) state.SkipWithError("found what is not there");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * editor.TextLength());
}

void ReplaceAllFrequentWord(benchmark::State& state) {
    const QByteArray text = MakeDocument(qsizetype{20} * 1000 * 1000);
    const std::unique_ptr<TRichEdit> editor = ShownEditor(QByteArray());
    int replaced = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        state.PauseTiming();
        editor->SetText(text);
        QApplication::processEvents();
        state.ResumeTiming();
        replaced = editor->ReplaceAll(QStringLiteral("the"), QStringLiteral("a"), 0);
        QApplication::processEvents();  // the window catches up, as it would on screen
    }
    state.counters["replaced"] = replaced;
    state.SetBytesProcessed(state.iterations() * text.size());
}

void UndoReplaceAll(benchmark::State& state) {
    const QByteArray text = MakeDocument(qsizetype{20} * 1000 * 1000);
    const std::unique_ptr<TRichEdit> editor = ShownEditor(QByteArray());
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom
        state.PauseTiming();
        editor->SetText(text);
        editor->ReplaceAll(QStringLiteral("the"), QStringLiteral("a"), 0);
        QApplication::processEvents();
        state.ResumeTiming();
        editor->Undo();
        QApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

BENCHMARK(FindNextAbsent)
    ->ArgName("options")
    ->Arg(0)
    ->Arg(stMatchCase)
    ->Arg(stWholeWord)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextAbsentWord)
    ->ArgsProduct({{0, stMatchCase}, {0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"options", "edited", "utf8", "word"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceAllFrequentWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(UndoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [] {
        largeEditor.reset();
        largeUtf8Editor.reset();
    });
}
