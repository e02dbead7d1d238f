// The editing widget's text store: line breaks, the line index under edits, undo runs, and
// the search over bytes.
#include <QRandomGenerator>
#include <array>

#include "platform/Exception.h"
#include "platform/LineBreaks.h"
#include "platform/editor/textedit/ByteSearch.h"
#include "platform/editor/textedit/EditHistory.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "tests/support/TestMain.h"

using textedit::Edit;
using textedit::EditHistory;
using textedit::TextBuffer;

namespace {

// Line starts found the slow way, to check the index against.
std::vector<qsizetype> StartsOf(const QByteArray& text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

void CheckIndex(const TextBuffer& b, const QByteArray& expected) {
    QCOMPARE(b.Text(), expected);
    const std::vector<qsizetype> starts = StartsOf(expected);
    QCOMPARE(b.LineCount(), static_cast<qsizetype>(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        QCOMPARE(b.LineStart(static_cast<qsizetype>(i)), starts[i]);
    }
    for (qsizetype pos = 0; pos <= expected.size(); ++pos) {
        const auto line = static_cast<qsizetype>(
            std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
        QCOMPARE(b.LineOfPosition(pos), line);
    }
}

// A position moved off the middle of a CR LF, `by` -1 to its start or 1 past it.
qsizetype OffBreak(const QByteArray& text, qsizetype pos, int by) {
    return pos > 0 && pos < text.size() && text[pos - 1] == '\r' ? pos + (by < 0 ? -1 : 1) : pos;
}

// The characters of `b` forwards and backwards from `from`, as caret moves read them, against
// the plain bytes of its text and the same text held in one piece.
void CheckCharAt(const TextBuffer& b, const TextBuffer& whole, const QByteArray& model,
                 qsizetype i) {
    QCOMPARE(b.At(i), model[i]);
    int n = 0;
    int expected = 0;
    QCOMPARE(b.CharAt(i, &n), whole.CharAt(i, &expected));
    QCOMPARE(n, expected);
    QCOMPARE(b.IsWordAt(i), whole.IsWordAt(i));
    QCOMPARE(b.CharStartAt(i), whole.CharStartAt(i));
}

void CheckCharsAround(const TextBuffer& b, const TextBuffer& whole, const QByteArray& model,
                      qsizetype from) {
    for (qsizetype i = from; i < std::min(model.size(), from + 12); ++i)
        CheckCharAt(b, whole, model, i);
    for (qsizetype i = from; i > std::max<qsizetype>(0, from - 12); --i)
        QCOMPARE(b.CharStartBefore(i), whole.CharStartBefore(i));
}

// The same, a read at `at` and a line start.
void CheckReads(const TextBuffer& b, const QByteArray& model, qsizetype from, qsizetype at) {
    TextBuffer whole;
    whole.SetUtf8(b.Utf8());
    whole.SetText(model);
    QCOMPARE(b.Size(), model.size());
    CheckCharsAround(b, whole, model, from);
    QCOMPARE(b.Read(at, 40), model.mid(at, 40));
    const std::vector<qsizetype> starts = StartsOf(model);
    QCOMPARE(b.LineCount(), static_cast<qsizetype>(starts.size()));
    const size_t line =
        static_cast<size_t>(at) * starts.size() / static_cast<size_t>(model.size() + 1);
    QCOMPARE(b.LineStart(static_cast<qsizetype>(line)), starts[line]);
}

// The line of each position found the plain way, from the starts StartsOf finds.
qsizetype LineOf(const std::vector<qsizetype>& starts, qsizetype pos) {
    return static_cast<qsizetype>(std::upper_bound(starts.begin(), starts.end(), pos) -
                                  starts.begin() - 1);
}

// Lines of `length` bytes and a CR LF each (of 0 to 200 bytes when length is negative), to
// about `size` bytes.
QByteArray LinesOf(qsizetype size, int length, QRandomGenerator& rng) {
    QByteArray text;
    while (text.size() < size) {
        const int n = length >= 0 ? length : rng.bounded(201);
        text += QByteArray(std::min<qsizetype>(n, size - text.size()), 'a' + rng.bounded(26));
        if (text.size() < size) text += "\r\n";
    }
    return text;
}

// The index against a recount: the lines about `around`, lines asked for out of order, the
// lines of positions about `around` and scattered over the text, a stretch of lines walked,
// then every line in order, as rows are painted.
void CheckLines(const TextBuffer& b, const QByteArray& model, qsizetype around,
                QRandomGenerator& rng) {
    const std::vector<qsizetype> starts = StartsOf(model);
    const auto lines = static_cast<qsizetype>(starts.size());
    QCOMPARE(b.LineCount(), lines);
    const qsizetype near = LineOf(starts, std::min(around, model.size()));
    for (qsizetype line = std::max<qsizetype>(0, near - 2); line < std::min(lines, near + 3);
         ++line)
        QCOMPARE(b.LineStart(line), starts[static_cast<size_t>(line)]);
    for (int k = 0; k < 40; ++k) {
        const qsizetype line = rng.bounded(static_cast<int>(lines));
        QCOMPARE(b.LineStart(line), starts[static_cast<size_t>(line)]);
        QCOMPARE(b.LineEnd(line),
                 line + 1 < lines ? starts[static_cast<size_t>(line) + 1] - 2 : model.size());
    }
    for (qsizetype pos = std::max<qsizetype>(0, around - 80);
         pos <= std::min(model.size(), around + 80); ++pos) {
        QCOMPARE(b.LineOfPosition(pos), LineOf(starts, pos));
    }
    for (int k = 0; k < 40; ++k) {
        const qsizetype pos = rng.bounded(static_cast<int>(model.size() + 1));
        QCOMPARE(b.LineOfPosition(pos), LineOf(starts, pos));
    }
    QCOMPARE(b.LineOfPosition(model.size()), lines - 1);
    // A stretch of lines walked in one pass, then the lines after it.
    const qsizetype from = rng.bounded(static_cast<int>(lines));
    const qsizetype to = from + rng.bounded(static_cast<int>(lines - from) + 1);
    qsizetype walked = from;
    b.ForEachLine(from, to, [&](qsizetype start, qsizetype end) {
        const auto line = static_cast<size_t>(walked++);
        QCOMPARE(start, starts[line]);
        QCOMPARE(end, line + 1 < starts.size() ? starts[line + 1] - 2 : model.size());
    });
    QCOMPARE(walked, to);
    for (qsizetype line = to; line < std::min(lines, to + 2); ++line)
        QCOMPARE(b.LineStart(line), starts[static_cast<size_t>(line)]);
    for (qsizetype line = 0; line < lines; ++line) {
        QCOMPARE(b.LineStart(line), starts[static_cast<size_t>(line)]);
    }
}

}  // namespace

class TestTextEditBuffer : public QObject {
    Q_OBJECT

  private slots:
    void breaksBecomeCrLf_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("crlf kept") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone lf") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone cr") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("lone cr before a crlf")
            << QByteArray("a\rb\r\nc") << QByteArray("a\r\nb\r\nc");
        QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("lf cr is two") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("nul kept") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("ends in cr") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        QTest::newRow("ends in crlf") << QByteArray("a\r\n\r\n") << QByteArray("a\r\n\r\n");
        const QByteArray mixed("line one\r\nline two\nline three\rfour\n\rfive\r\r\n");
        QTest::newRow("every style, long")
            << mixed.repeated(5)
            << QByteArray("line one\r\nline two\r\nline three\r\nfour\r\n\r\nfive\r\n\r\n")
                   .repeated(5);
    }
    void breaksBecomeCrLf() {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        TextBuffer b;
        b.SetText(in);
        CheckIndex(b, out);
        // Made CR LF when a file is opened: the line starts counted with the breaks are the
        // ones the buffer finds, wherever the breaks fall among the bytes read at once.
        for (int offset = 0; offset < 20; ++offset) {
            const QByteArray padding(offset, 'x');
            QByteArray opened = padding + in;
            std::vector<qsizetype> starts;
            const LineBreakCounts counts = CountLineBreaks(opened, starts);
            MakeLineBreaksCrLf(opened, counts);
            QCOMPARE(opened, padding + out);
            TextBuffer handed;
            handed.SetText(opened, starts);
            CheckIndex(handed, padding + out);
            // The same with the lines as the index keeps them.
            LinePoints lines;
            CountLineBreaks(padding + in, lines);
            TextBuffer handedLines;
            handedLines.SetText(opened, lines);
            CheckIndex(handedLines, padding + out);
        }
    }

    void loadedTextIsSharedNotCopied() {
        const QByteArray text("one\r\ntwo\r\n");
        TextBuffer b;
        b.SetText(text);
        QCOMPARE(b.Text().constData(), text.constData());
    }

    void positionsCountABreakAsTwo() {
        TextBuffer b;
        b.SetText("ab\r\ncd\r\n\r\nef");
        QCOMPARE(b.LineCount(), 4);
        QCOMPARE(b.LineStart(1), 4);
        QCOMPARE(b.LineEnd(0), 2);
        QCOMPARE(b.LineEnd(2), 8);
        QCOMPARE(b.LineStart(3), 10);
        QCOMPARE(b.LineEnd(3), 12);
        QCOMPARE(b.LineOfPosition(3), 0);  // on the LF of the first break
        QCOMPARE(b.LineOfPosition(4), 1);
    }

    void lineIndexFollowsEdits_data() {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 6; ++seed)
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    // Random inserts and deletes at scattered places, checked against a plain copy.
    void lineIndexFollowsEdits() {
        QFETCH(int, seed);
        QRandomGenerator rng(static_cast<quint32>(seed));
        QByteArray model("first\r\nsecond line\r\n\r\nfourth");
        TextBuffer b;
        b.SetText(model);
        const QByteArray pieces[] = {"x", "\r\n", "ab\r\ncd", "\r\n\r\n", "long text here "};
        for (int step = 0; step < 200; ++step) {
            qsizetype pos = rng.bounded(static_cast<int>(model.size() + 1));
            if (pos > 0 && pos < model.size() && model[pos - 1] == '\r') --pos;
            qsizetype len = rng.bounded(std::min<int>(8, static_cast<int>(model.size() - pos) + 1));
            // Never split a CR LF.
            if (pos + len > 0 && pos + len < model.size() && model[pos + len - 1] == '\r') ++len;
            const QByteArray& ins = rng.bounded(3) == 0 ? QByteArray() : pieces[rng.bounded(5)];
            model.replace(pos, len, ins);
            b.Replace(pos, len, ins);
            if (step % 20 == 0) CheckIndex(b, model);
        }
        CheckIndex(b, model);
    }

    // Texts of many of the index's spacings, of short, varied, empty and long lines, under
    // random edits at the start, in the middle, at the end or anywhere: a key, a break, a
    // Backspace, many lines inserted or removed at once, a range replaced, a long line pasted.
    // After every edit the index answers as a recount of the text does.
    void lineIndexFollowsEditsOfLargeTexts_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lineLength");  // negative: lengths vary
        QTest::addColumn<int>("where");       // 0 start, 1 middle, 2 end, 3 anywhere
        // How the text is given: 0 looked through, 1 with the start of every line, 2 and 3 as
        // a file is opened, read with LF breaks or with every style of break, made CR LF, and
        // handed over with the lines counted then.
        QTest::addColumn<int>("handed");
        QTest::newRow("empty text, anywhere") << 0 << 10 << 3 << 0;
        QTest::newRow("short lines, at the start") << 20000 << 60 << 0 << 0;
        QTest::newRow("short lines, in the middle") << 20000 << 60 << 1 << 1;
        QTest::newRow("short lines, at the end") << 20000 << 60 << 2 << 0;
        QTest::newRow("short lines, anywhere") << 40000 << 60 << 3 << 2;
        QTest::newRow("varied lines, anywhere") << 60000 << -1 << 3 << 3;
        QTest::newRow("empty lines, in the middle") << 20000 << 0 << 1 << 1;
        // 17 bytes a line: an LF on every multiple of 4096.
        QTest::newRow("lines of 17 bytes, anywhere") << 20000 << 15 << 3 << 0;
        QTest::newRow("lines of 17 bytes, as a file of LFs, anywhere") << 20000 << 15 << 3 << 2;
        QTest::newRow("lines of 17 bytes handed over, anywhere") << 20000 << 15 << 3 << 1;
        QTest::newRow("one long line, in the middle") << 30000 << 1000000 << 1 << 0;
        QTest::newRow("lines longer than a spacing, anywhere") << 60000 << 9000 << 3 << 3;
    }
    void lineIndexFollowsEditsOfLargeTexts() {
        QFETCH(int, size);
        QFETCH(int, lineLength);
        QFETCH(int, where);
        QFETCH(int, handed);
        QRandomGenerator rng(static_cast<quint32>(size + lineLength * 7 + where));
        QByteArray model = LinesOf(size, lineLength, rng);
        TextBuffer b;
        if (handed == 1) {
            b.SetText(model, StartsOf(model));
        } else if (handed >= 2) {
            QByteArray file;
            const std::array<QByteArray, 3> styles = {"\n", "\r", "\r\n"};
            const QList<QByteArray> split = model.split('\n');
            for (qsizetype i = 0; i < split.size(); ++i) {
                if (i > 0) {
                    // An LF after a lone CR would be one break with it.
                    const QByteArray& style = styles[handed == 2 ? 0 : rng.bounded(3)];
                    file += style == "\n" && file.endsWith('\r') ? styles[2] : style;
                }
                file += split[i].endsWith('\r') ? split[i].chopped(1) : split[i];
            }
            LinePoints lines;
            const LineBreakCounts counts = CountLineBreaks(file, lines);
            MakeLineBreaksCrLf(file, counts);
            QCOMPARE(file, model);
            b.SetText(file, lines);
        } else {
            b.SetText(model);
        }
        CheckLines(b, model, 0, rng);
        for (int step = 0; step < 60 && !QTest::currentTestFailed(); ++step) {
            const auto n = static_cast<int>(model.size());
            const int spread = std::min(n, 200);
            const std::array<int, 4> places = {rng.bounded(spread + 1),
                                               n / 2 - spread / 2 + rng.bounded(spread + 1),
                                               n - rng.bounded(spread + 1), rng.bounded(n + 1)};
            qsizetype pos = OffBreak(model, places[static_cast<size_t>(where)], -1);
            qsizetype length = 0;
            QByteArray ins;
            switch (rng.bounded(7)) {
                case 0:
                    ins = "x";
                    break;
                case 1:
                    ins = "\r\n";
                    break;
                case 2:  // Backspace
                    length = pos >= 2 && model[pos - 1] == '\n' ? 2 : std::min<qsizetype>(pos, 1);
                    pos -= length;
                    break;
                case 3:
                    ins = LinesOf(rng.bounded(12000), -1, rng);
                    break;
                case 4:
                    length = rng.bounded(12000);
                    break;
                case 5:
                    length = rng.bounded(300);
                    ins = LinesOf(rng.bounded(300), 5, rng);
                    break;
                default:
                    ins = QByteArray(9000 + rng.bounded(3000), 'y');
                    break;
            }
            length = OffBreak(model, std::min(model.size(), pos + length), 1) - pos;
            // The lines at both ends of the edit asked for first, as the caret's are.
            b.LineStart(std::min(b.LineOfPosition(pos) + 1, b.LineCount() - 1));
            b.LineStart(b.LineOfPosition(pos + length));
            b.Replace(pos, length, ins);
            model.replace(pos, length, ins);
            CheckLines(b, model, pos, rng);
        }
    }

    void readsAcrossPieces() {
        TextBuffer b;
        b.SetText("0123456789");
        b.Replace(5, 0, "abc");
        b.Replace(2, 2, "XY");
        QCOMPARE(b.Text(), QByteArray("01XY4abc56789"));
        QCOMPARE(b.Read(3, 5), QByteArray("Y4abc"));
        QCOMPARE(b.At(5), 'a');
        // Spans come in order, one per stored piece, and stop when asked to.
        QStringList spans;
        b.ForEachSpan(1, 100, [&spans](const char* data, qsizetype n) {
            spans << QString::fromLatin1(data, n);
            return spans.size() < 4;
        });
        QCOMPARE(spans, QStringList({"1", "XY", "4", "abc"}));
        QCOMPARE(QByteArray(b.Data(), b.Size()), QByteArray("01XY4abc56789"));
        QCOMPARE(b.Text(), QByteArray("01XY4abc56789"));
    }

    // Thousands of small edits at scattered places, past the number of pieces at which they are
    // joined: every read answers as the same text held in one piece, and as the plain bytes.
    void readsFollowManyEdits_data() {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("code page") << false;
        QTest::newRow("utf-8") << true;
    }
    void readsFollowManyEdits() {
        QFETCH(bool, utf8);
        QRandomGenerator rng(20261223);
        QByteArray model;
        for (int i = 0; i < 800; ++i) model += i % 7 == 6 ? "word\r\n" : "w\xC3\xA9rd ";
        TextBuffer b;
        b.SetUtf8(utf8);
        b.SetText(model);
        // Whole and broken UTF-8, a lone byte, a break, word and non-word bytes.
        const std::array<QByteArray, 9> inserts = {
            "x",    " ",    "\r\n",  "\xC3\xA9",        "\xE4\xB8\xAD",
            "\xC3", "\x80", "ab cd", "\xF0\x9F\x98\x80"};
        for (int step = 0; step < 6000; ++step) {
            const qsizetype pos =
                OffBreak(model, rng.bounded(static_cast<int>(model.size() + 1)), -1);
            // Mostly insertions, so that the pieces outgrow the number at which they are joined.
            const int removal = rng.bounded(4) == 0 ? 4 : 0;
            const qsizetype end = OffBreak(
                model,
                pos + rng.bounded(std::min<int>(removal, static_cast<int>(model.size() - pos)) + 1),
                1);
            const QByteArray& ins =
                removal > 0 && rng.bounded(2) == 0 ? QByteArray() : inserts[rng.bounded(9)];
            model.replace(pos, end - pos, ins);
            b.Replace(pos, end - pos, ins);
            CheckReads(b, model, rng.bounded(static_cast<int>(model.size() + 1)),
                       rng.bounded(static_cast<int>(model.size() + 1)));
            if (step % 500 == 0) CheckIndex(b, model);
            if (QTest::currentTestFailed()) return;
        }
        CheckIndex(b, model);
    }

    void textBeyondCapacityIsAClearError() {
        TextBuffer b;
        b.SetText("keep");
        b.SetCapacity(8);
        QVERIFY_THROWS_EXCEPTION(EOutOfResources, b.SetText("123456789"));
        QCOMPARE(b.Text(), QByteArray("keep"));  // nothing lost
        QVERIFY_THROWS_EXCEPTION(EOutOfResources, b.Replace(4, 0, "56789"));
        QCOMPARE(b.Text(), QByteArray("keep"));
        b.Replace(4, 0, "5678");
        QCOMPARE(b.Text(), QByteArray("keep5678"));
    }

    void typingJoinsIntoOneUndo() {
        TextBuffer b;
        b.SetText("ab");
        EditHistory h;
        for (qsizetype i = 0; i < 3; ++i) {
            const QByteArray c(1, static_cast<char>('x' + i));
            h.Record(Edit{1 + i, {}, c, 1 + i, 1 + i}, EditHistory::Kind::Typing);
            b.Replace(1 + i, 0, c);
        }
        QCOMPARE(b.Text(), QByteArray("axyzb"));
        const Edit e = h.Undo(b);
        QCOMPARE(b.Text(), QByteArray("ab"));
        QCOMPARE(e.caretBefore, 1);
        QVERIFY(!h.CanUndo());
        h.Redo(b);
        QCOMPARE(b.Text(), QByteArray("axyzb"));
    }

    void aMovedCaretStartsANewRun() {
        TextBuffer b;
        b.SetText("");
        EditHistory h;
        h.Record(Edit{0, {}, "a", 0, 0}, EditHistory::Kind::Typing);
        b.Replace(0, 0, "a");
        h.Break();
        h.Record(Edit{1, {}, "b", 1, 1}, EditHistory::Kind::Typing);
        b.Replace(1, 0, "b");
        h.Undo(b);
        QCOMPARE(b.Text(), QByteArray("a"));
        QVERIFY(h.CanUndo());
    }

    void backspacesJoinIntoOneUndo() {
        TextBuffer b;
        b.SetText("abcd");
        EditHistory h;
        for (qsizetype pos = 3; pos >= 1; --pos) {
            h.Record(Edit{pos, b.Read(pos, 1), {}, pos + 1, pos + 1}, EditHistory::Kind::Deleting);
            b.Replace(pos, 1, {});
        }
        QCOMPARE(b.Text(), QByteArray("a"));
        h.Undo(b);
        QCOMPARE(b.Text(), QByteArray("abcd"));
        QVERIFY(!h.CanUndo());
    }

    void find_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("found");
        QTest::newRow("plain") << QByteArray("hello world") << QByteArray("world") << 0 << true
                               << false << 6;
        QTest::newRow("case differs")
            << QByteArray("Hello") << QByteArray("hello") << 0 << true << false << -1;
        QTest::newRow("folded") << QByteArray("Hello") << QByteArray("hELLO") << 0 << false << false
                                << 0;
        QTest::newRow("e acute folds")
            << QByteArray("caf\xC9!") << QByteArray("caf\xE9") << 0 << false << false << 0;
        QTest::newRow("s caron folds")
            << QByteArray("x\x8A") << QByteArray("\x9A") << 0 << false << false << 1;
        QTest::newRow("y diaeresis folds")
            << QByteArray("\x9F") << QByteArray("\xFF") << 0 << false << false << 0;
        QTest::newRow("from skips")
            << QByteArray("abab") << QByteArray("ab") << 1 << true << false << 2;
        QTest::newRow("overlap") << QByteArray("aaa") << QByteArray("aa") << 2 << true << false
                                 << -1;
        QTest::newRow("inside a word")
            << QByteArray("catalog cat") << QByteArray("cat") << 0 << true << true << 8;
        QTest::newRow("punctuation bounds")
            << QByteArray("(cat).") << QByteArray("cat") << 0 << true << true << 1;
        QTest::newRow("accented letter is a letter")
            << QByteArray("cat\xE9 cat") << QByteArray("cat") << 0 << true << true << 5;
        QTest::newRow("digit is a word byte")
            << QByteArray("cat9") << QByteArray("cat") << 0 << false << true << -1;
        QTest::newRow("across breaks")
            << QByteArray("a\r\nb") << QByteArray("a\r\nb") << 0 << true << false << 0;
        QTest::newRow("empty pattern")
            << QByteArray("abc") << QByteArray() << 0 << true << false << -1;
    }
    void find() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, pattern);
        QFETCH(int, from);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, found);
        QCOMPARE(textedit::FindBytes(text.constData(), text.size(), from, text.size(), pattern,
                                     matchCase, wholeWord),
                 found);
    }

    void findStaysWithinItsRange() {
        const QByteArray text("xx abc");
        QCOMPARE(textedit::FindBytes(text.constData(), text.size(), 0, 5, "abc", true, false), -1);
        QCOMPARE(textedit::FindBytes(text.constData(), text.size(), 0, 6, "abc", true, false), 3);
    }
};

QUILLET_TEST_MAIN(TestTextEditBuffer)
#include "test_textedit_buffer.moc"
