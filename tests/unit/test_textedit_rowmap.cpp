// The rows of a large wrapped text, as the vertical scroll bar counts them: a line's rows are
// guessed from its length, and the total of a text of many lines, summed in parts, is the sum
// of the rows each line is counted as on its own, at every width and after an edit.
#include <QFont>
#include <vector>

#include "platform/editor/textedit/RowMap.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"
#include "tests/support/TestMain.h"

using textedit::RowMap;
using textedit::TextBuffer;
using textedit::TextLayout;

namespace {

// A text of `lines` lines of the lengths `lengthOf(i)` (without the break), CR LF between them.
struct Lines {
    std::vector<qsizetype> lengths;
    QByteArray text;
    template <class F>
    Lines(qsizetype lines, F lengthOf) {
        for (qsizetype i = 0; i < lines; ++i) {
            const qsizetype n = lengthOf(i);
            lengths.push_back(n);
            if (i > 0) text += "\r\n";
            // Words, so that a row laid out would break at their spaces.
            QByteArray line = QByteArray("word ").repeated(n / 5 + 1);
            line.truncate(n);
            text += line;
        }
    }
};

// The rows a line of each length is guessed to take, summed.
qsizetype GuessedTotal(const TextLayout& layout, const std::vector<qsizetype>& lengths) {
    qsizetype rows = 0;
    for (const qsizetype n : lengths)
        rows += n <= layout.OneRowBytes() ? 1 : layout.EstimatedRows(n);
    return rows;
}

// The length of line i of `lines` in a text of the given shape (see the cases).
qsizetype LineLength(int shape, qsizetype i, qsizetype lines) {
    switch (shape) {
        case 0:
            return i % 97;
        case 1:
            return i % 1000 == 7 ? 5000 + i % 3000 : i % 31;
        case 2:
            return i + 1 == lines ? 0 : 3 + i % 40;
        default:
            return i + 1 == lines ? 20'000 : 3;
    }
}

}  // namespace

class TestTextEditRowMap : public QObject {
    Q_OBJECT

  private slots:
    void theTotalIsTheSumOfEachLinesRows_data() {
        QTest::addColumn<qsizetype>("lines");
        QTest::addColumn<int>("shape");
        // Lengths that repeat, some past the lengths whose rows are kept by length, a text
        // that ends in a break (its last line empty), and lines that each fit one row but one.
        QTest::newRow("many lengths") << qsizetype{400'000} << 0;
        QTest::newRow("long lines among them") << qsizetype{300'000} << 1;
        QTest::newRow("ends in a break") << qsizetype{300'001} << 2;
        QTest::newRow("one row each but the last") << qsizetype{900'000} << 3;
    }
    void theTotalIsTheSumOfEachLinesRows() {
        QFETCH(qsizetype, lines);
        QFETCH(int, shape);
        const Lines text(lines, [&](qsizetype i) { return LineLength(shape, i, lines); });
        TextBuffer buffer;
        buffer.SetText(text.text);
        QVERIFY(buffer.Size() > (4 << 20));  // large: rows guessed, not laid out
        QCOMPARE(buffer.LineCount(), lines);
        TextLayout layout(buffer);
        layout.SetFont(QFont(QStringLiteral("Liberation Mono"), 10));
        layout.SetWrap(true);
        RowMap rows(layout);
        for (const qreal width : {90.0, 300.0, 477.5}) {
            layout.SetWidth(width);
            const qsizetype total = rows.Total();
            QCOMPARE(total, GuessedTotal(layout, text.lengths));
            // Counted line by line as the view goes down to the end.
            QCOMPARE(rows.RowsBefore(lines), total);
            QCOMPARE(rows.LineAt(total - 1), lines - 1);
        }
    }

    // An edit beyond the lines counted so far has the rest of the text counted again.
    void anEditBeyondTheLinesCountedKeepsTheSum() {
        Lines text(400'000, [](qsizetype i) { return i % 89; });
        TextBuffer buffer;
        buffer.SetText(text.text);
        TextLayout layout(buffer);
        layout.SetFont(QFont(QStringLiteral("Liberation Mono"), 10));
        layout.SetWrap(true);
        layout.SetWidth(300);
        RowMap rows(layout);
        QCOMPARE(rows.Total(), GuessedTotal(layout, text.lengths));
        QCOMPARE(rows.RowsBefore(10),
                 GuessedTotal(layout, {text.lengths.begin(), text.lengths.begin() + 10}));
        // Line 100,000 made long, and a new line after it: the rest, summed again, is many lines.
        const qsizetype line = 100'000;
        const QByteArray inserted = QByteArray("longer ").repeated(300) + "\r\nnew";
        buffer.Replace(buffer.LineStart(line), 0, inserted);
        rows.Edited(line, 1, 2);
        const auto at = text.lengths.begin() + line;
        const qsizetype old = *at;
        *at = inserted.indexOf('\r');
        text.lengths.insert(at + 1, 3 + old);
        QCOMPARE(rows.Total(), GuessedTotal(layout, text.lengths));
        QCOMPARE(rows.RowsBefore(buffer.LineCount()), rows.Total());
    }
};

QUILLET_TEST_MAIN(TestTextEditRowMap)
#include "test_textedit_rowmap.moc"
