// The editing widget's layout, without a widget: rows cover each line exactly and fit the
// width, x and position agree, and a long line laid out through its cache, after edits
// inside it, gives the rows and x that a fresh layout gives.
#include <QFont>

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

}  // namespace

class TestTextEditLayout : public QObject {
    Q_OBJECT

  private slots:
    void rowsCoverEachLineAndFitTheWidth_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<qreal>("width");
        QTest::newRow("short lines, no wrap") << QByteArray("ab\r\n\r\ncd ef") << false << 50.0;
        QTest::newRow("short lines, wrapped")
            << QByteArray("one two three four\r\nfive") << true << 50.0;
        QTest::newRow("a word wider than the width")
            << QByteArray("abcdefghijklmnopqrstuvwxyz") << true << 40.0;
        QTest::newRow("tabs") << QByteArray("\ta\tb\tc\td\te\tf") << true << 100.0;
        QTest::newRow("a long line, wrapped") << LongLine(20000) << true << 300.0;
        QTest::newRow("a long line, no wrap") << LongLine(20000) << false << 300.0;
    }

    void rowsCoverEachLineAndFitTheWidth() {
        QFETCH(QByteArray, text);
        QFETCH(bool, wrap);
        QFETCH(qreal, width);
        TextBuffer buffer;
        buffer.SetText(text);
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        layout.SetWrap(wrap);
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
            QCOMPARE(r.start, expectedStart);  // no gap, no overlap
            QVERIFY(r.end > r.start || r.end == buffer.LineEnd(line));
            expectedStart = r.end;
            if (!wrap) continue;
            // A row fits unless it is one character, or what overflows is spaces that hang.
            qsizetype visible = r.end;
            while (visible > r.start + 1 &&
                   (buffer.At(visible - 1) == ' ' || buffer.At(visible - 1) == '\t'))
                --visible;
            if (visible - r.start > 1) QVERIFY(layout.XOf(r, visible) <= width);
        }
        QCOMPARE(line, buffer.LineCount() - 1);
        QCOMPARE(expectedStart, buffer.LineEnd(line));
        // Each position lies on the row RowOf gives, and PositionAtX finds it again at its x.
        for (const TextLayout::Row& r : rows) {
            for (qsizetype pos = r.start; pos < r.end;
                 pos += std::max<qsizetype>(1, (r.end - r.start) / 40)) {
                const TextLayout::Row of = layout.RowOf(r.line, pos);
                QCOMPARE(of.start, r.start);
                QCOMPARE(layout.PositionAtX(r, layout.XOf(r, pos)), pos);
            }
        }
    }

    void aLongLineAfterEditsLaysOutAsAFreshOne_data() {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("wrapped") << true;
        QTest::newRow("no wrap") << false;
    }

    void aLongLineAfterEditsLaysOutAsAFreshOne() {
        QFETCH(bool, wrap);
        TextBuffer buffer;
        buffer.SetText("before\r\n" + LongLine(30000) + "\r\nafter");
        TextLayout layout(buffer);
        layout.SetFont(Mono());
        layout.SetWrap(wrap);
        layout.SetWidth(400);
        const qsizetype start = buffer.LineStart(1);
        for (const qsizetype at : {start + 25000, start + 5, start + 12345, start + 29999}) {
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
};

QUILLET_TEST_MAIN(TestTextEditLayout)
#include "test_textedit_layout.moc"
