// The editing widget's layout, without a widget: rows cover each line exactly and fit the
// width, x and position agree, and a long line laid out through its cache, after edits
// inside it, gives the rows and x that a fresh layout gives.
#include <QFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>

#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"
#include "tests/support/TestMain.h"

using textedit::TextBuffer;
using textedit::TextLayout;

namespace {

QFont Mono() { return QFont(QStringLiteral("Liberation Mono"), 10); }

// Every row of every line, the layout's way.
std::vector<TextLayout::Row> AllRows(const TextLayout& layout) {
    std::vector<TextLayout::Row> all;
    for (qsizetype l = 0; l < layout.Buffer().LineCount(); ++l) {
        for (const TextLayout::Row& r : layout.Rows(l, 0, 1 << 30)) all.push_back(r);
    }
    return all;
}

QByteArray LongLine(qsizetype size) {
    QByteArray text;
    while (text.size() < size) text += "word\tand some-more words ";
    return text.left(size);
}

// UTF-8 of two, three and four bytes among the words, cut at a character's end.
QByteArray LongUtf8Line(qsizetype size) {
    QByteArray text;
    while (text.size() < size)
        text += "caf\xC3\xA9\tand \xE4\xB8\xAD\xE6\x96\x87 words \xF0\x9F\x98\x80 ";
    return text.left(size - 5) + "tail.";
}

// Qt's own layout of a line of text in the drawing font, to measure against.
struct Reference {
    QTextLayout text;
    Reference(const QString& s, const QFont& drawing) : text(s, Shaping(drawing)) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        text.setTextOption(option);
        text.beginLayout();
        text.createLine().setLineWidth(1e6);
        text.endLayout();
    }
    static QFont Shaping(QFont f) {
        f.setStyleStrategy(QFont::PreferDefault);
        return f;
    }
    QTextLine Line() const { return text.lineAt(0); }
};

// Texts beyond ASCII, one line each: marks, CJK, emoji sequences, right-to-left words.
void MixedScripts() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("combining marks") << QByteArray(
        "e\xCC\x81"
        "te\xCC\x81 a\xCC\x8A\xCC\x81"
        "b cafe\xCC\x81");
    QTest::newRow("CJK") << QByteArray("ab \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 cd");
    QTest::newRow("emoji sequences") << QByteArray(
        "x \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 y "
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 z \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    QTest::newRow("Hebrew between Latin words")
        << QByteArray("one \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D two");
    QTest::newRow("a Hebrew word first") << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D one");
    QTest::newRow("Arabic between Latin words")
        << QByteArray("one \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 two");
}

// The byte position of each UTF-16 unit of the decoded text.
qsizetype ByteOfUnit(const QString& s, qsizetype unit) { return s.left(unit).toUtf8().size(); }

bool RightToLeft(const QString& s, qsizetype unit) {
    const auto d = QChar::direction(s.at(unit).unicode());
    return d == QChar::DirR || d == QChar::DirAL;
}

}  // namespace

class TestTextEditLayout : public QObject {
    Q_OBJECT

  private slots:
    void rowsCoverEachLineAndFitTheWidth_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("typeset");
        QTest::newRow("short lines, no wrap")
            << QByteArray("ab\r\n\r\ncd ef") << false << 50.0 << false << false;
        QTest::newRow("short lines, wrapped")
            << QByteArray("one two three four\r\nfive") << true << 50.0 << false << false;
        QTest::newRow("a word wider than the width")
            << QByteArray("abcdefghijklmnopqrstuvwxyz") << true << 40.0 << false << false;
        QTest::newRow("tabs") << QByteArray("\ta\tb\tc\td\te\tf") << true << 100.0 << false
                              << false;
        QTest::newRow("a long line, wrapped") << LongLine(20000) << true << 300.0 << false << false;
        QTest::newRow("a long line, no wrap")
            << LongLine(20000) << false << 300.0 << false << false;
        QTest::newRow("UTF-8, wrapped") << QByteArray(
                                               "caf\xC3\xA9 \xC3\xBC"
                                               "ber \xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80\r\n"
                                               "\x01stray\xE9\x7F")
                                        << true << 40.0 << true << false;
        QTest::newRow("a long UTF-8 line, wrapped")
            << LongUtf8Line(20000) << true << 300.0 << true << false;
        QTest::newRow("a long UTF-8 line, no wrap")
            << LongUtf8Line(20000) << false << 300.0 << true << false;
        QTest::newRow("hyphens, typeset")
            << QByteArray("well-known-state-of-the-art so-called (x-ray) and/or 1-2-3") << true
            << 60.0 << false << true;
        QTest::newRow("a word wider than the width, typeset")
            << QByteArray("abcdefghijklmnopqrstuvwxyz") << true << 40.0 << false << true;
        QTest::newRow("a long line, typeset") << LongLine(20000) << true << 300.0 << false << true;
        QTest::newRow("UTF-8 hyphens, typeset")
            << QByteArray(
                   "caf\xC3\xA9-cr\xC3\xA8me "
                   "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87-\xF0\x9F\x98\x80"
                   "\xF0\x9F\x98\x80 na\xC3\xAFve-\xE9x")
            << true << 40.0 << true << true;
        QTest::newRow("a long UTF-8 line, typeset")
            << LongUtf8Line(20000) << true << 300.0 << true << true;
    }

    void rowsCoverEachLineAndFitTheWidth() {
        QFETCH(QByteArray, text);
        QFETCH(bool, wrap);
        QFETCH(qreal, width);
        QFETCH(bool, utf8);
        QFETCH(bool, typeset);
        TextBuffer buffer;
        buffer.SetUtf8(utf8);
        buffer.SetText(text);
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        layout.SetWrap(wrap);
        if (typeset) layout.SetBreaks(TextLayout::Breaks::Typeset);
        layout.SetWidth(width);
        const std::vector<TextLayout::Row> rows = AllRows(layout);
        qsizetype line = -1;
        qsizetype expectedStart = 0;
        for (const TextLayout::Row& r : rows) {
            if (r.line != line) {
                QCOMPARE(r.line, line + 1);
                line = r.line;
                expectedStart = buffer.LineStart(line);
            }
            QCOMPARE(r.start, expectedStart);                // no gap, no overlap
            QCOMPARE(buffer.CharStartAt(r.start), r.start);  // rows never split a character
            QVERIFY(r.end > r.start || r.end == buffer.LineEnd(line));
            expectedStart = r.end;
            if (!wrap) continue;
            // A row fits unless it is one character, or what overflows is spaces that hang.
            qsizetype visible = r.end;
            while (visible > r.start + 1 &&
                   (buffer.At(visible - 1) == ' ' || buffer.At(visible - 1) == '\t'))
                --visible;
            if (buffer.CharStartBefore(visible) > r.start) QVERIFY(layout.XOf(r, visible) <= width);
        }
        QCOMPARE(line, buffer.LineCount() - 1);
        QCOMPARE(expectedStart, buffer.LineEnd(line));
        // Each position lies on the row RowOf gives, and PositionAtX finds it again at its x.
        for (const TextLayout::Row& r : rows) {
            for (qsizetype step = r.start; step < r.end;
                 step += std::max<qsizetype>(1, (r.end - r.start) / 40)) {
                const qsizetype pos = buffer.CharStartAt(step);
                const TextLayout::Row of = layout.RowOf(r.line, pos);
                QCOMPARE(of.start, r.start);
                QCOMPARE(layout.PositionAtX(r, layout.XOf(r, pos)), pos);
            }
        }
    }

    // Where wrapped rows of "a well-known" end, in monospace eight characters wide: spaces
    // hang past the edge, a word too long breaks anywhere.
    void rowsEndWhereTheRuleAllows_data() {
        QTest::addColumn<bool>("typeset");
        QTest::addColumn<QByteArrayList>("rows");
        QTest::newRow("after spaces") << false << QByteArrayList{"a ", "well-kno", "wn"};
        QTest::newRow("typeset") << true << QByteArrayList{"a well-", "known"};
    }
    void rowsEndWhereTheRuleAllows() {
        QFETCH(bool, typeset);
        QFETCH(QByteArrayList, rows);
        TextBuffer buffer;
        buffer.SetText("a well-known");
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        layout.SetWrap(true);
        if (typeset) layout.SetBreaks(TextLayout::Breaks::Typeset);
        layout.SetWidth(8 * layout.Advance('x', 0));
        QByteArrayList got;
        for (const TextLayout::Row& r : AllRows(layout))
            got << buffer.Read(r.start, r.end - r.start);
        QCOMPARE(got, rows);
    }

    void aLongLineAfterEditsLaysOutAsAFreshOne_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("wrapped") << true << false;
        QTest::newRow("no wrap") << false << false;
        QTest::newRow("UTF-8, wrapped") << true << true;
        QTest::newRow("UTF-8, no wrap") << false << true;
    }

    void aLongLineAfterEditsLaysOutAsAFreshOne() {
        QFETCH(bool, wrap);
        QFETCH(bool, utf8);
        TextBuffer buffer;
        buffer.SetUtf8(utf8);
        buffer.SetText("before\r\n" + (utf8 ? LongUtf8Line(30000) : LongLine(30000)) + "\r\nafter");
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        layout.SetWrap(wrap);
        layout.SetWidth(400);
        const qsizetype start = buffer.LineStart(1);
        for (const qsizetype offset : {25000, 5, 12345, 29990}) {
            const qsizetype at = buffer.CharStartAt(start + offset);
            (void)AllRows(layout);  // fills the cache up to the end of the line
            (void)layout.XOf(layout.RowOf(1, buffer.LineEnd(1)), buffer.LineEnd(1));
            buffer.Replace(at, 3, "a much longer replacement ");
            layout.TextChanged(at);
            TextLayout fresh(buffer);
            fresh.SetFont(Mono());
            fresh.SetWrap(wrap);
            fresh.SetWidth(400);
            const std::vector<TextLayout::Row> cached = AllRows(layout);
            const std::vector<TextLayout::Row> expected = AllRows(fresh);
            QCOMPARE(cached.size(), expected.size());
            for (size_t i = 0; i < cached.size(); ++i) {
                QCOMPARE(cached[i].start, expected[i].start);
                QCOMPARE(cached[i].end, expected[i].end);
            }
            const TextLayout::Row last = layout.RowOf(1, buffer.LineEnd(1));
            QCOMPARE(layout.XOf(last, buffer.LineEnd(1)),
                     fresh.XOf(fresh.RowOf(1, buffer.LineEnd(1)), buffer.LineEnd(1)));
        }
    }

    // Each character is where Qt lays it out, and a click just inside its leading edge (its
    // right edge in a right-to-left word) finds its first byte.
    void aClickOnEachCharacterFindsIt_data() { MixedScripts(); }
    void aClickOnEachCharacterFindsIt() {
        QFETCH(QByteArray, text);
        TextBuffer buffer;
        buffer.SetUtf8(true);
        buffer.SetText(text);
        TextLayout layout(buffer);
        layout.SetFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        const TextLayout::Row row = layout.RowOf(0, 0);
        const QString decoded = QString::fromUtf8(text);
        const Reference ref(decoded, layout.DrawingFont());
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, decoded);
        for (qsizetype u = 0; u < decoded.size(); u = clusters.toNextBoundary()) {
            clusters.setPosition(u);
            const qsizetype pos = ByteOfUnit(decoded, u);
            const qreal lead = ref.Line().cursorToX(static_cast<int>(u));
            QVERIFY2(qAbs(layout.XOf(row, pos) - lead) < 0.01, qPrintable(QString::number(pos)));
            const qreal inside = lead + (RightToLeft(decoded, u) ? -2 : 2);
            QCOMPARE(layout.PositionAtX(row, inside), pos);
        }
        QVERIFY(qAbs(layout.XOf(row, row.end) - ref.Line().naturalTextWidth()) < 0.01);
        QCOMPARE(layout.RowWidth(row), layout.XOf(row, row.end));
    }

    // Wherever the row is clicked, the position found starts a cluster: never inside a UTF-8
    // sequence, nor between a letter and its mark or inside an emoji sequence.
    void everyPointFindsAClusterStart_data() { MixedScripts(); }
    void everyPointFindsAClusterStart() {
        QFETCH(QByteArray, text);
        TextBuffer buffer;
        buffer.SetUtf8(true);
        buffer.SetText(text + "\tend\x01" + text);
        TextLayout layout(buffer);
        layout.SetFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        const TextLayout::Row row = layout.RowOf(0, 0);
        QList<qsizetype> starts;
        const QString decoded = QString::fromUtf8(buffer.Text());
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, decoded);
        for (qsizetype u = 0; u >= 0; u = clusters.toNextBoundary())
            starts << ByteOfUnit(decoded, u);
        for (qreal x = -3; x < layout.RowWidth(row) + 3; x += 0.5) {
            const qsizetype pos = layout.PositionAtX(row, x);
            QVERIFY2(starts.contains(pos), qPrintable(QStringLiteral("x %1: %2").arg(x).arg(pos)));
        }
    }

    // In a row laid out by Qt a tab still reaches the next tab stop, from wherever the text
    // before it ends.
    void aTabAmongCharactersBeyondAsciiStopsAtTheTabStop_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("accented") << QByteArray("caf\xC3\xA9\tx");
        QTest::newRow("Hebrew") << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\tx");
        QTest::newRow("tab first") << QByteArray("\t\xE4\xB8\xAD\tx");
        QTest::newRow("past the first stop") << QByteArray(
            "\xE4\xB8\xAD\xE6\x96\x87"
            "abcdefghijklmnopqrstuvw\tx");
    }
    void aTabAmongCharactersBeyondAsciiStopsAtTheTabStop() {
        QFETCH(QByteArray, text);
        TextBuffer buffer;
        buffer.SetUtf8(true);
        buffer.SetText(text);
        TextLayout layout(buffer);
        layout.SetFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        const TextLayout::Row row = layout.RowOf(0, 0);
        const qsizetype tab = text.lastIndexOf('\t');
        const qreal before = layout.XOf(row, tab);
        const qreal stop = layout.XOf(row, tab + 1);
        QVERIFY(stop > before);
        const qreal stops = stop / TextLayout::kScreenTabWidth;
        QCOMPARE(stops, std::round(stops));
        QVERIFY(stop - before <= TextLayout::kScreenTabWidth);
    }

    // Control characters and stray bytes take room and show their hex code; in the code
    // page every byte is one character of its own.
    void standInsShowTheirBytes() {
        TextBuffer buffer;
        buffer.SetUtf8(true);
        buffer.SetText(QByteArray("a\x01\xE9\x7F\xC3\xA9", 6));
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        QStringList shown;
        layout.ForEachChar(0, buffer.Size(), 64, [&](const TextLayout::Char& c) {
            shown << QStringLiteral("%1%2").arg(layout.CharText(c), c.standIn ? u"*" : u"");
            if (c.standIn) {
                const TextLayout::Char a{0, 1, 'a', false};
                // wider than a letter, so the box and its two digits fit
                if (!(layout.CharAdvance(c, 0) > layout.CharAdvance(a, 0)))
                    shown << QStringLiteral("narrow");
            }
            return true;
        });
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("a"), QStringLiteral("01*"), QStringLiteral("E9*"),
                              QStringLiteral("7F*"), QStringLiteral("\u00E9")}));
        buffer.SetUtf8(false);
        layout.Reset();
        int characters = 0;
        layout.ForEachChar(0, buffer.Size(), 64, [&](const TextLayout::Char& c) {
            ++characters;
            return !c.standIn;
        });
        QCOMPARE(characters, 6);
    }
};

QUILLET_TEST_MAIN(TestTextEditLayout)
#include "test_textedit_layout.moc"
