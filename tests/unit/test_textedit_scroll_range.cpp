// The editing widget's vertical scroll bar over more rows than an int holds: a step of the bar
// is then several rows, its top the first row and its bottom the last screen.
#include <QKeyEvent>
#include <QScrollBar>
#include <climits>

#include "platform/editor/textedit/TextView.h"
#include "platform/editor/textedit/TextViewBarScale.h"
#include "tests/support/TestMain.h"

using textedit::BarScale;
using textedit::TextBuffer;
using textedit::TextView;

namespace {

// Lines long enough that their rows are guessed from their length in a text of any size, so
// that a view of one block and a view of many count the same rows for each.
constexpr qsizetype kLineBytes = 100'000;
constexpr qsizetype kBlockLines = 640;  // a block of about 64 MB
// Short lines at the end, more than a screen: the last screen is rows of one line each.
constexpr qsizetype kTailLines = 200;

QByteArray Block() {
    QByteArray line(kLineBytes, 'x');
    line += "\r\n";
    return line.repeated(kBlockLines);
}

QByteArray Tail() {
    QByteArray tail = QByteArray("z\r\n").repeated(kTailLines);
    tail.chop(2);
    return tail;
}

// A narrow wrapped view: every row of a long line holds a character or two.
struct View {
    TextView w;
    View() {
        w.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
        w.SetWordWrap(true);
        w.resize(40, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // The block `blocks` times, then the tail. The copies of the block are the loaded text
    // inserted again, which the buffer refers to rather than copies.
    void Load(int blocks) {
        w.SetCapacity(qsizetype{1} << 40);
        w.SetText(Block());
        const QByteArray loaded = w.Buffer().Loaded();
        for (int i = 1; i < blocks; ++i) Append(loaded);
        Append(Tail());
        QApplication::processEvents();
    }
    void Append(const QByteArray& bytes) {
        w.SetSelection(w.Buffer().Size(), w.Buffer().Size());
        w.ReplaceSelection(bytes, false);
    }
    QScrollBar& Bar() const { return *w.verticalScrollBar(); }
    qsizetype Top() const { return w.PositionAt(QPoint(0, 0)); }
    qsizetype Lines() const { return w.Buffer().LineCount(); }
};

}  // namespace

class TextEditScrollRangeTest : public QObject {
    Q_OBJECT

  private slots:
    // The bar's ends are the range's ends, each value stands for the first row of its step and
    // maps back to itself, and the steps are even.
    void barScaleKeepsTheEnds_data() {
        QTest::addColumn<qsizetype>("maximum");
        QTest::newRow("none") << qsizetype{0};
        QTest::newRow("a screen") << qsizetype{40};
        QTest::newRow("the most an int holds") << qsizetype{INT_MAX};
        QTest::newRow("one more") << qsizetype{INT_MAX} + 1;
        QTest::newRow("400 million lines of 100 rows") << qsizetype{40'000'000'000};
        QTest::newRow("far beyond") << (qsizetype{1} << 62) + 12345;
    }
    void barScaleKeepsTheEnds() {
        QFETCH(qsizetype, maximum);
        BarScale scale;
        scale.SetMaximum(maximum);
        const int bar = scale.BarMaximum();
        QVERIFY(bar >= 0);
        QCOMPARE(scale.ValueAt(0), qsizetype{0});
        QCOMPARE(scale.ValueAt(bar), maximum);
        QCOMPARE(scale.BarValue(0), 0);
        QCOMPARE(scale.BarValue(maximum), bar);
        if (maximum <= INT_MAX) {
            // One row a step: the bar is the rows themselves.
            QCOMPARE(qsizetype{bar}, maximum);
            QCOMPARE(scale.ValueAt(bar / 3), qsizetype{bar / 3});
            return;
        }
        const qsizetype step = scale.ValueAt(1);
        QVERIFY(step > 1);
        for (const int b : {1, bar / 3, bar / 2, bar - 1}) {
            QCOMPARE(scale.BarValue(scale.ValueAt(b)), b);
            QCOMPARE(scale.ValueAt(b + 1) - scale.ValueAt(b) <= step, true);
            QCOMPARE(scale.ValueAt(b) - scale.ValueAt(b - 1), step);
            // A row inside a step is shown by that step's value (the last step may be shorter).
            if (b < bar - 1) QCOMPARE(scale.BarValue(scale.ValueAt(b) + step / 2), b);
        }
    }

    // A text of more rows than an int holds: the bar's top shows the first row, its bottom the
    // last screen, and its middle the middle of the text, each step the same number of rows.
    void rowsBeyondAnIntScaleTheBar() {
        // The rows of a line and the bytes of a row, from a text of one block, whose bar counts
        // a row a step.
        qsizetype rowsPerLine = 0;
        qsizetype bytesPerRow = 0;
        qsizetype screen = 0;  // the rows a screen shows
        {
            View small;
            small.Load(1);
            screen = small.Bar().pageStep();
            rowsPerLine = (small.Bar().maximum() + screen - kTailLines) / kBlockLines;
            small.Bar().setValue(1);
            bytesPerRow = small.Top();
        }
        QVERIFY(rowsPerLine > 1);
        QVERIFY(bytesPerRow >= 1);
        QVERIFY(screen < kTailLines);
        // Enough blocks for the rows to pass an int.
        const auto blocks = static_cast<int>(qsizetype{INT_MAX} / (rowsPerLine * kBlockLines) + 2);
        View v;
        v.Load(blocks);
        const qsizetype rows = qsizetype{blocks} * kBlockLines * rowsPerLine + kTailLines;
        QVERIFY(rows > INT_MAX);
        QScrollBar& bar = v.Bar();
        QVERIFY(bar.maximum() > 0);
        QVERIFY(bar.pageStep() >= 1);
        const TextBuffer& text = v.w.Buffer();

        // The row at the top of the screen, counted from the top of the text.
        auto topRow = [&] {
            const qsizetype top = v.Top();
            const qsizetype line = text.LineOfPosition(top);
            if (line >= qsizetype{blocks} * kBlockLines)
                return rows - (v.Lines() - line);  // a line of the tail: one row each
            return line * rowsPerLine + (top - text.LineStart(line)) / bytesPerRow;
        };

        // The bottom: the last screen, the end of the text on its last row.
        bar.setValue(bar.maximum());
        const qsizetype lastScreenTop = rows - screen;
        QCOMPARE(topRow(), lastScreenTop);
        QCOMPARE(v.Top(), text.LineStart(v.Lines() - screen));
        const QRect first = v.w.CaretRect(v.Top());
        const QRect end = v.w.CaretRect(text.Size());
        QVERIFY(!end.isNull());
        QCOMPARE(end.top() - first.top(), static_cast<int>(screen - 1) * first.height());

        // The top.
        bar.setValue(0);
        QCOMPARE(v.Top(), qsizetype{0});

        // The middle, and the steps on either side of it: as many rows each, in proportion.
        const int middle = bar.maximum() / 2;
        bar.setValue(middle);
        QCOMPARE(bar.value(), middle);
        const qsizetype atMiddle = topRow();
        bar.setValue(middle + 1);
        const qsizetype step = topRow() - atMiddle;
        bar.setValue(middle - 1);
        QCOMPARE(atMiddle - topRow(), step);
        QVERIFY(step > 1);
        QCOMPARE(atMiddle, middle * step);
        QVERIFY(qsizetype{bar.maximum()} * step >= lastScreenTop);
        QVERIFY(qsizetype{bar.maximum() - 1} * step < lastScreenTop);

        // The keys that go to the ends move the bar to its ends.
        v.w.setFocus();
        QTest::keyClick(&v.w, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar.value(), bar.maximum());
        QCOMPARE(topRow(), lastScreenTop);
        QTest::keyClick(&v.w, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar.value(), 0);
        QCOMPARE(v.Top(), qsizetype{0});
    }
};

QUILLET_TEST_MAIN(TextEditScrollRangeTest)
#include "test_textedit_scroll_range.moc"
