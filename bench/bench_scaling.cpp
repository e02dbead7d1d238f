// The cost of every command of the main window at 1, 10 and 100 MB (and 1,000 MB on request),
// so that a command whose cost grows worse than the text shows. The real window runs headless;
// each command is timed to the first screen drawn after it, with the peak memory it adds.
// A plain timing harness (not Google Benchmark): one pass over all the commands a round, three
// rounds a size, medians; it prints one markdown table.
//   build/default/bench/bench_scaling [--sizes 1,10,100,1000] [--rounds N]
//   QUILLET_BENCH_1000=1 build/default/bench/bench_scaling      # adds 1,000 MB
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/ProcessMemory.h"
#include "forms/main/MainUnit.h"
#include "forms/main/Stringslib.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/dialogs/ModalSeam.h"
#include "platform/shell/Application.h"
#include "recovery/JournalWriter.h"

namespace {

constexpr qsizetype kMegabyte = qsizetype{1000} * 1000;
// Absent from the text in any case, five letters, and starting with a common one so that the
// search has work at every other byte or so.
const QString kAbsentWord = QStringLiteral("tenth");
// The most common word of the text.
const QString kCommonWord = QStringLiteral("the");

// Lines of 60 to 100 characters (about 80) of mixed words with LF breaks, an occasional
// UTF-8 character of two or three bytes; written in blocks so that 1,000 MB is never held.
void WriteText(const QString& path, qsizetype size) {
    static constexpr std::array kWords{
        "the",    "of",     "and",    "to",      "in",      "is",       "that",   "for",
        "it",     "as",     "with",   "was",     "on",      "be",       "at",     "by",
        "this",   "had",    "not",    "are",     "but",     "from",     "or",     "have",
        "an",     "they",   "which",  "one",     "you",     "were",     "her",    "all",
        "editor", "buffer", "window", "Quillet", "Monday",  "line",     "number", "value",
        "ERROR",  "42",     "1999",   "x86_64",  "path/to", "file.txt", "café",   "naïve",
        "€5",     "Straße", "résumé", "über",    "HTTP",    "GET",      "status", "200"};
    constexpr int kWordCount = static_cast<int>(kWords.size());
    constexpr int kMultibyteFrom = 46;  // the words above this carry a multi-byte character
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> plain(0, kMultibyteFrom - 1);
    std::uniform_int_distribution<int> any(0, kWordCount - 1);
    std::uniform_int_distribution<int> lineLength(60, 100);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    QByteArray block;
    qsizetype written = 0;
    int lineNumber = 0;
    while (written < size) {
        block.clear();
        while (block.size() < (1 << 20)) {
            const int length = lineLength(random);
            const qsizetype lineStart = block.size();
            // One line in ten has a multi-byte word somewhere.
            const bool multibyte = ++lineNumber % 10 == 0;
            while (block.size() - lineStart < length) {
                block += multibyte ? kWords[any(random)] : kWords[plain(random)];
                block += ' ';
            }
            block.back() = '\n';
        }
        const qsizetype take = std::min<qsizetype>(block.size(), size - written);
        // The last line still ends with its break.
        if (take < block.size()) block[take - 1] = '\n';
        file.write(block.constData(), take);
        written += take;
    }
}

qint64 AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) return std::stoll(line.substr(13)) * 1024;
    }
    return 0;
}

// Answers the window's questions as a user in a hurry does: Open picks the document, every
// message box is OK, and a beep is nothing.
class BenchSeam final : public TModalSeam {
  public:
    QString openPath;
    BenchSeam() { SetModalSeam(this); }
    ~BenchSeam() override { SetModalSeam(nullptr); }
    BenchSeam(const BenchSeam&) = delete;
    BenchSeam& operator=(const BenchSeam&) = delete;
    int MessageBox(QWidget* /*owner*/, const QString& /*text*/, const QString& /*caption*/,
                   unsigned /*style*/) override {
        return IDOK;
    }
    void MessageBeep(unsigned /*type*/) override {}
    bool Execute(TOpenDialog& dialog) override {
        dialog.FileName = openPath;
        return true;
    }
    bool Execute(TSaveDialog& /*dialog*/) override { return false; }
    bool Execute(TFontDialog& /*dialog*/) override { return false; }
    bool Execute(TColorDialog& /*dialog*/) override { return false; }
    bool Execute(TPrintDialog& /*dialog*/) override { return false; }
    bool Execute(TPrinterSetupDialog& /*dialog*/) override { return false; }
};

struct Cost {
    double ms = 0;
    double peakMiB = 0;
    // When the command started on the monotonic clock, in seconds: a profile recorded with
    // `perf record -k CLOCK_MONOTONIC` is cut to one command with `perf report --time`.
    double startS = 0;
};

// One round: a fresh window opens the document, and every command runs once, in order.
class Round {
  public:
    Round(BenchSeam& seam, QString source, QString path)
        : seam_(seam), source_(std::move(source)), path_(std::move(path)) {}

    std::vector<std::pair<std::string, Cost>> Run() {
        // Save writes the round's own copy: every round opens the same text.
        QFile::remove(path_);
        Check(QFile::copy(source_, path_), "cannot copy the document");
        auto form = std::make_unique<TMainForm>();
        form_ = form.get();
        form_->resize(800, 600);
        form_->show();
        QApplication::processEvents();
        seam_.openPath = path_;
        DocModified = 0;
        Time("Open", [this] { form_->Open1->trigger(); });
        const int size = Editor().TextLength();
        Check(size > 0 && form_->windowTitle().contains(u"doc-"), "Open left the editor empty");

        Editor().SetSelStart(size / 2);
        Time("Type a key in the middle", [this] { Key(Qt::Key_X, Qt::NoModifier, "x"); });

        Editor().SetSelStart(0);
        Time("Ctrl+End", [this] { Key(Qt::Key_End, Qt::ControlModifier); });
        Check(Editor().SelStart() == size + 1, "Ctrl+End left the caret before the end");

        Time("Select All", [this] { form_->SelectAllBtn->trigger(); });
        Time("Copy (all)", [this] { form_->Copy1->trigger(); });
        Editor().SetSelStart(Editor().TextLength());
        Time("Paste (all, at the end)", [this] { form_->Paste1->trigger(); });
        Check(Editor().TextLength() == 2 * (size + 1), "Paste did not double the text");
        form_->UndoMenu->trigger();
        Settle();

        Editor().SetSelStart(size / 3);
        Editor().SetSelLength(size / 3);
        Time("Cut (middle third)", [this] { form_->Cut1->trigger(); });
        Check(Editor().TextLength() == size + 1 - size / 3, "Cut did not take the third");
        form_->UndoMenu->trigger();
        Settle();

        FindFromStart(false);
        Time("Find Next, absent", [this] { form_->FindDialog.OnFind(); });
        FindFromStart(true);
        Time("Find Next, absent, Match case", [this] { form_->FindDialog.OnFind(); });

        Editor().SetSelStart(size / 2);
        Key(Qt::Key_Y, Qt::NoModifier, "y");
        FindFromStart(false);
        Time("Find Next after an edit", [this] { form_->FindDialog.OnFind(); });
        Check(Editor().SelStart() == 0 && Editor().SelLength() == 0,
              "Find Next found the absent word");

        // Replace: the first press selects the first match, the timed one replaces it and
        // selects the next.
        TReplaceDialog& replace = form_->ReplaceDialog;
        replace.FindText = kCommonWord;
        replace.ReplaceText = QStringLiteral("a");
        replace.Options = frReplace;
        Editor().SetSelStart(0);
        Editor().SetSelLength(0);
        replace.OnReplace();
        const int beforeReplace = Editor().TextLength();
        Time("Replace (one)", [&replace] { replace.OnReplace(); });
        Check(Editor().TextLength() == beforeReplace - 2, "Replace did not replace one");
        replace.Options = frReplaceAll;
        Time("Replace All (common word)", [&replace] { replace.OnReplace(); });
        const int afterReplaceAll = Editor().TextLength();
        Check(afterReplaceAll < beforeReplace - size / 100, "Replace All replaced few");
        Time("Undo (of Replace All)", [this] { form_->UndoMenu->trigger(); });
        Check(Editor().TextLength() == beforeReplace - 2, "Undo did not undo Replace All");
        const QKeyCombination redo = QKeySequence(QKeySequence::Redo)[0];
        Time("Redo (of Replace All)", [this, redo] { Key(redo.key(), redo.keyboardModifiers()); });
        Check(Editor().TextLength() == afterReplaceAll, "Redo did not redo Replace All");

        Editor().SetSelStart(size / 2);
        Key(Qt::Key_Z, Qt::NoModifier, "z");
        Time("Save after an edit", [this] { form_->Save1->trigger(); });
        Check(DocModified == 0, "Save left the document modified");

        const bool wrap = Editor().WordWrap();
        Time(wrap ? "Word wrap off" : "Word wrap on",
             [this, wrap] { Editor().SetWordWrap(!wrap); });
        Time(wrap ? "Word wrap on" : "Word wrap off", [this, wrap] { Editor().SetWordWrap(wrap); });

        DocModified = 0;
        form.reset();
        form_ = nullptr;
        return std::move(costs_);
    }

  private:
    TRichEdit& Editor() { return *form_->RichEdit; }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text = "") {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString::fromLatin1(text));
        QApplication::sendEvent(Editor().focusProxy(), &press);
    }

    // A command that did not do its work makes its figure meaningless: the run stops.
    static void Check(bool done, const char* failure) {
        if (done) return;
        std::fprintf(stderr, "bench_scaling: %s\n", failure);
        std::exit(1);
    }

    // Pending events handled and the editor's screen drawn.
    void Settle() {
        QApplication::processEvents();
        (void)Editor().grab();
    }

    void FindFromStart(bool matchCase) {
        form_->FindDialog.FindText = kAbsentWord;
        form_->FindDialog.Options = frFindNext | (matchCase ? frMatchCase : 0u);
        Editor().SetSelStart(0);
        Editor().SetSelLength(0);
    }

    template <class Command>
    void Time(const char* name, Command command) {
        Settle();
        // The journal writes each edit on its own thread, the first as a snapshot of the
        // whole text: on disk before the timing starts, so that its work falls in no other
        // command's figure.
        form_->Journal().Flush();
        ResetPeakMemory();
        const qint64 before = StatusBytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        command();
        Settle();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double peak = static_cast<double>(StatusBytes("VmHWM") - before) / (1 << 20);
        costs_.emplace_back(name, Cost{ms, std::max(0.0, peak),
                                       static_cast<double>(timer.msecsSinceReference()) / 1e3});
    }

    BenchSeam& seam_;
    QString source_;
    QString path_;
    TMainForm* form_ = nullptr;
    std::vector<std::pair<std::string, Cost>> costs_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Format(double value) {
    const char* format = value >= 100 ? "%.0f" : value >= 1 ? "%.1f" : "%.3f";
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

struct Options {
    std::vector<int> sizes{1, 10, 100};
    int rounds = 3;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    if (!qEnvironmentVariableIsEmpty("QUILLET_BENCH_1000")) options.sizes.push_back(1000);
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (name == u"--rounds") {
            options.rounds = std::max(1, value.toInt());
        } else if (name == u"--sizes") {
            options.sizes.clear();
            for (const QString& size : value.split(u',')) options.sizes.push_back(size.toInt());
        } else {
            std::fprintf(stderr, "usage: bench_scaling [--sizes 1,10,100,1000] [--rounds N]\n");
            std::exit(2);
        }
    }
    return options;
}

// The window's medians at one size, by command, in the order the commands ran.
struct SizeResult {
    int megabytes = 0;
    std::vector<std::string> order;
    std::map<std::string, Cost> medians;
};

SizeResult MeasureSize(BenchSeam& seam, const QTemporaryDir& dir, int megabytes, int rounds) {
    const QString path = dir.filePath(QStringLiteral("doc-%1.txt").arg(megabytes));
    WriteText(path, megabytes * kMegabyte);
    SizeResult result;
    result.megabytes = megabytes;
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, std::vector<double>> peak;
    for (int r = 0; r < rounds; ++r) {
        const auto costs =
            Round(seam, path, dir.filePath(QStringLiteral("doc-%1-round.txt").arg(megabytes)))
                .Run();
        for (const auto& [name, cost] : costs) {
            if (r == 0) result.order.push_back(name);
            ms[name].push_back(cost.ms);
            peak[name].push_back(cost.peakMiB);
            std::fprintf(stderr, "%5d MB round %d  %-32s %10.1f ms %8.1f MiB  at %.3f s\n",
                         megabytes, r + 1, name.c_str(), cost.ms, cost.peakMiB, cost.startS);
        }
    }
    for (const std::string& name : result.order)
        result.medians[name] = {Median(ms[name]), Median(peak[name])};
    QFile::remove(path);
    QFile::remove(dir.filePath(QStringLiteral("doc-%1-round.txt").arg(megabytes)));
    return result;
}

void PrintTable(const std::vector<SizeResult>& results) {
    std::string header = "| command |";
    std::string rule = "|---|";
    for (const SizeResult& r : results) {
        header += " " + std::to_string(r.megabytes) + " MB ms |";
        rule += "---:|";
    }
    for (const SizeResult& r : results) {
        header += " ms/MB at " + std::to_string(r.megabytes) + " |";
        rule += "---:|";
    }
    header += " growth |";
    rule += "---|";
    for (const SizeResult& r : results) {
        header += " peak MiB at " + std::to_string(r.megabytes) + " |";
        rule += "---:|";
    }
    std::printf("%s\n%s\n", header.c_str(), rule.c_str());
    const SizeResult* ten = nullptr;
    for (const SizeResult& r : results)
        if (r.megabytes == 10) ten = &r;
    const SizeResult& largest = results.back();
    for (const std::string& name : results.front().order) {
        std::string row = "| " + name + " |";
        for (const SizeResult& r : results) row += " " + Format(r.medians.at(name).ms) + " |";
        for (const SizeResult& r : results)
            row += " " + Format(r.medians.at(name).ms / r.megabytes) + " |";
        std::string growth;
        if (ten && &largest != ten) {
            const double at10 = ten->medians.at(name).ms / 10;
            const double atLargest = largest.medians.at(name).ms / largest.megabytes;
            const double ratio = at10 > 0 ? atLargest / at10 : 0;
            growth = Format(ratio) + "x" + (ratio > 2 ? " **worse than linear**" : "");
        }
        row += " " + growth + " |";
        for (const SizeResult& r : results) row += " " + Format(r.medians.at(name).peakMiB) + " |";
        std::printf("%s\n", row.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    int appArgc = 1;
    std::array<char, 8> name{"quillet"};
    std::array<char*, 2> appArgv{name.data(), nullptr};
    TApplication app(appArgc, appArgv.data());
    BenchSeam seam;
    QTemporaryDir dir;
    std::vector<SizeResult> results;
    for (const int megabytes : options.sizes) {
        // Open, Copy and Paste of all hold the text several times over.
        const qint64 needed = qint64{megabytes} * kMegabyte * 8;
        if (AvailableMemory() < needed) {
            std::printf("%d MB skipped: %lld MiB available, about %lld MiB needed\n\n", megabytes,
                        static_cast<long long>(AvailableMemory() >> 20),
                        static_cast<long long>(needed >> 20));
            continue;
        }
        results.push_back(MeasureSize(seam, dir, megabytes, options.rounds));
    }
    if (!results.empty()) PrintTable(results);
    return 0;
}
