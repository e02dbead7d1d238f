// When the editing widget counts the rows of a wrapped text for its scroll bar: a text opened
// into a window not yet shown, resized on its way to the screen, is counted once, at the width
// drawn, and the scroll range is then the one a view of that width counts.
#include <QScrollBar>

#include "platform/editor/textedit/TextView.h"
#include "tests/support/TestMain.h"

using textedit::TextView;

namespace {

// Lines of several lengths, most of them more than a row of a narrow view. `large`: past the
// size beyond which long lines are guessed rather than laid out.
QByteArray Lines(bool large) {
    const qsizetype size = large ? qsizetype{5} << 20 : qsizetype{200} << 10;
    QByteArray text;
    for (int i = 0; text.size() < size; ++i) {
        text += "line " + QByteArray::number(i) + ' ' + QByteArray("word ").repeated(i % 40);
        text += "\r\n";
    }
    return text;
}

void Prepare(TextView& w, QSize size) {
    w.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
    w.SetWordWrap(true);
    w.resize(size);
}

// The bar's maximum for a view of this size shown before the text is set.
int FreshMaximum(const QByteArray& text, QSize size) {
    TextView w;
    Prepare(w, size);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return -1;
    w.SetText(text);
    QApplication::processEvents();  // the bar shown narrows the rows
    return w.verticalScrollBar()->maximum();
}

// The text in a view of 300 by 300 on screen, drawn and its rows counted; false when the view
// is not shown.
bool ShowDrawn(TextView& w, const QByteArray& text) {
    Prepare(w, {300, 300});
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    w.SetText(text);
    QApplication::processEvents();
    return true;
}

}  // namespace

class TextEditRowsAtOpenTest : public QObject {
    Q_OBJECT

  private slots:
    void aTextSetBeforeShowingIsCountedOnceAtTheWidthDrawn_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QList<QSize>>("hidden");  // sizes while hidden, after the text
        QTest::addColumn<QSize>("fitted");         // the size once shown, before drawing
        QTest::newRow("shown at its size") << false << QList<QSize>{} << QSize(300, 300);
        QTest::newRow("resized while hidden")
            << false << QList<QSize>{{90, 30}, {500, 400}} << QSize(300, 300);
        QTest::newRow("large, fitted to its frame")
            << true << QList<QSize>{{90, 30}, {320, 300}} << QSize(300, 280);
    }
    void aTextSetBeforeShowingIsCountedOnceAtTheWidthDrawn() {
        QFETCH(bool, large);
        QFETCH(QList<QSize>, hidden);
        QFETCH(QSize, fitted);
        const QByteArray text = Lines(large);
        TextView w;
        Prepare(w, {90, 30});
        const qsizetype before = w.RowPasses();
        w.SetText(text);
        for (const QSize& size : hidden) w.resize(size);
        w.show();
        w.resize(fitted);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        QCOMPARE(w.RowPasses() - before, qsizetype{1});
        QCOMPARE(w.verticalScrollBar()->maximum(), FreshMaximum(text, fitted));
    }

    // A text set or pasted into a view on screen whose bar it brings out is counted once, with
    // the bar: a paste at the width the bar leaves too, though it shows its end at once.
    void aTextBroughtIntoAShownViewIsCountedOnceWithItsBar_data() {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("set") << false;
        QTest::newRow("pasted") << true;
    }
    void aTextBroughtIntoAShownViewIsCountedOnceWithItsBar() {
        QFETCH(bool, pasted);
        const QByteArray text = Lines(true);
        TextView w;
        Prepare(w, {300, 300});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.verticalScrollBar()->isVisible());
        const qsizetype before = w.RowPasses();
        if (pasted) {
            w.InsertFromOutside(QString::fromLatin1(text));  // the caret shown after it
        } else {
            w.SetText(text);
        }
        QApplication::processEvents();
        QScrollBar* bar = w.verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(w.RowPasses() - before, qsizetype{1});
        QCOMPARE(bar->maximum(), FreshMaximum(text, w.size()));
        QCOMPARE(bar->value(), pasted ? bar->maximum() : 0);
    }

    // Once drawn, a new width counts at once, with the bar right without waiting for a
    // drawing, and a new height alone counts nothing again.
    void aDrawnTextIsCountedAgainOnlyForANewWidth() {
        const QByteArray text = Lines(true);
        TextView w;
        QVERIFY(ShowDrawn(w, text));
        const qsizetype passes = w.RowPasses();
        const int maximum = w.verticalScrollBar()->maximum();
        w.resize(300, 200);
        QCOMPARE(w.RowPasses(), passes);
        // A screen of fewer rows is a later last top.
        QVERIFY(w.verticalScrollBar()->maximum() > maximum);
        QCOMPARE(w.verticalScrollBar()->maximum(), FreshMaximum(text, w.size()));
        w.resize(250, 200);
        QCOMPARE(w.RowPasses(), passes + 1);
        QCOMPARE(w.verticalScrollBar()->maximum(), FreshMaximum(text, w.size()));
    }

    // Scrolling before a new text is drawn counts its rows then: the caret put at the end of
    // the text scrolls to the last screen of rows, not of lines.
    void scrollingBeforeTheFirstDrawingKeepsTheTopWithinTheRows_data() {
        QTest::addColumn<bool>("large");
        QTest::newRow("small") << false;
        QTest::newRow("large") << true;
    }
    void scrollingBeforeTheFirstDrawingKeepsTheTopWithinTheRows() {
        QFETCH(bool, large);
        const QByteArray text = Lines(large);
        TextView w;
        Prepare(w, {300, 300});
        w.SetText(text);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        // A second text in a view whose bar shows already: no width changes after the scroll.
        const QByteArray second = text + text;
        w.SetText(second);
        w.SetSelection(second.size(), second.size());
        w.EnsureCaretVisible();
        QScrollBar* bar = w.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(w.viewport()->rect().contains(w.CaretRect(second.size()).center()));
        QApplication::processEvents();
        QCOMPARE(bar->maximum(), FreshMaximum(second, w.size()));
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Lines pasted inside a large text already counted are counted alone: the rows of the
    // rest stay as they were, and the range is the one the whole new text counts.
    void linesPastedIntoACountedTextCountOnlyThemselves() {
        const QByteArray text = Lines(true);
        TextView w;
        QVERIFY(ShowDrawn(w, text));
        const qsizetype passes = w.RowPasses();
        const QByteArray pasted = "one\r\n" + QByteArray("two words ").repeated(20) + "\r\nthree";
        const qsizetype at = text.indexOf("\r\n", text.size() / 2) + 2;
        w.SetSelection(at, at);
        w.ReplaceSelection(pasted);
        QApplication::processEvents();
        QCOMPARE(w.RowPasses(), passes);
        QCOMPARE(w.verticalScrollBar()->maximum(),
                 FreshMaximum(text.left(at) + pasted + text.mid(at), w.size()));
    }
};

QUILLET_TEST_MAIN(TextEditRowsAtOpenTest)
#include "test_textedit_rows_at_open.moc"
