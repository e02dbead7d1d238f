// The editing widget, headless: typing, selection by keys and mouse, navigation, word wrap,
// the clipboard's admission rule, undo runs and find.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "platform/TextRules.h"
#include "platform/editor/textedit/TextView.h"
#include "tests/support/TestMain.h"

using textedit::TextView;

namespace {

struct View {
    TextView w;
    explicit View(const QByteArray& text, bool wrap = false, QSize size = {400, 300}) {
        w.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
        w.SetWordWrap(wrap);
        w.resize(size);
        w.SetText(text);
        w.show();
        w.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    QByteArray Text() const { return w.Buffer().Text(); }
    void Keys(const QString& s) { QTest::keyClicks(&w, s); }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&w, k, m); }
    QPoint PointOf(qsizetype pos) const { return w.CaretRect(pos).center(); }
};

// The view's scroll range is the one a fresh view of the same text, as wide, counts.
void VerifyRowsAsFresh(View& v, TextEncoding::Encoding encoding, const char* step) {
    View fresh(QByteArray(), true, v.w.size());
    fresh.w.SetEncoding(encoding);
    fresh.w.SetText(v.Text());
    // The bar the text needs narrows the rows once the frame has laid itself out.
    QApplication::processEvents();
    QVERIFY2(v.w.verticalScrollBar()->maximum() == fresh.w.verticalScrollBar()->maximum(), step);
}

// A view of UTF-8 text.
struct Utf8View : View {
    explicit Utf8View(const QByteArray& text) : View({}) {
        w.SetEncoding(TextEncoding::Encoding::Utf8);
        w.SetText(text);
    }
    // The viewport as drawn, without the caret.
    QImage Grab() {
        w.clearFocus();
        return w.viewport()->grab().toImage();
    }
};

// Qt's own layout of a line of text in the view's font as the view draws it.
struct QtLine {
    QTextLayout layout;
    QtLine(const QString& text, QFont font) {
        font.setKerning(false);
        layout.setText(text);
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(1e6);
        layout.endLayout();
    }
    qreal X(qsizetype unit) const { return layout.lineAt(0).cursorToX(static_cast<int>(unit)); }
    qreal Width() const { return layout.lineAt(0).naturalTextWidth(); }
};

}  // namespace

class TestTextEditView : public QObject {
    Q_OBJECT

  private slots:
    void typingInsertsAtTheCaret() {
        View v("ad");
        v.Key(Qt::Key_Right);
        v.Keys("bc");
        QCOMPARE(v.Text(), QByteArray("abcd"));
        QCOMPARE(v.w.Caret(), 3);
    }

    void enterInsertsCrLfAndBackspaceTakesBothBytes() {
        View v("ab");
        v.Key(Qt::Key_End);
        v.Key(Qt::Key_Return);
        v.Keys("c");
        QCOMPARE(v.Text(), QByteArray("ab\r\nc"));
        v.Key(Qt::Key_Left);
        v.Key(Qt::Key_Backspace);
        QCOMPARE(v.Text(), QByteArray("abc"));
        v.Key(Qt::Key_Home);
        v.Key(Qt::Key_Delete);
        QCOMPARE(v.Text(), QByteArray("bc"));
    }

    void tabInsertsATab() {
        View v("x");
        v.Key(Qt::Key_Tab);
        QCOMPARE(v.Text(), QByteArray("\tx"));
        QVERIFY(v.w.hasFocus());
    }

    void typedCharactersOutsideTheCodePageBecomeQuestionMarks() {
        View v("");
        for (const char* typed : {"\xE2\x82\xAC", "\xCE\xA9"}) {  // euro, omega
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                          QString::fromUtf8(typed));
            QApplication::sendEvent(&v.w, &key);
        }
        QCOMPARE(v.Text(), QByteArray("\x80?"));
    }

    void shiftArrowsSelectAndTypingReplaces() {
        View v("hello world");
        v.Key(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(v.w.SelectionStart(), 0);
        QCOMPARE(v.w.SelectionEnd(), 11);
        v.Key(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(v.w.SelectionEnd(), 6);
        v.Keys("X");
        QCOMPARE(v.Text(), QByteArray("Xworld"));
    }

    void navigationKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("caret");
        // "ab cd\r\nefgh\r\n\r\nij": lines start at 0, 7, 13, 15.
        QTest::newRow("right over a break") << 5 << int(Qt::Key_Right) << 0 << 7;
        QTest::newRow("left over a break") << 7 << int(Qt::Key_Left) << 0 << 5;
        QTest::newRow("down keeps the column") << 2 << int(Qt::Key_Down) << 0 << 9;
        QTest::newRow("down to an empty line") << 9 << int(Qt::Key_Down) << 0 << 13;
        QTest::newRow("up from the first line") << 3 << int(Qt::Key_Up) << 0 << 0;
        QTest::newRow("end") << 7 << int(Qt::Key_End) << 0 << 11;
        QTest::newRow("home") << 10 << int(Qt::Key_Home) << 0 << 7;
        QTest::newRow("ctrl end") << 0 << int(Qt::Key_End) << int(Qt::ControlModifier) << 17;
        QTest::newRow("ctrl home") << 16 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("ctrl right") << 0 << int(Qt::Key_Right) << int(Qt::ControlModifier) << 3;
        QTest::newRow("ctrl left") << 5 << int(Qt::Key_Left) << int(Qt::ControlModifier) << 3;
    }
    void navigationKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, caret);
        View v("ab cd\r\nefgh\r\n\r\nij");
        v.w.SetSelection(start, start);
        v.Key(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v.w.Caret(), caret);
        QCOMPARE(v.w.Anchor(), caret);
    }

    void ctrlBackspaceAndCtrlDeleteTakeWords() {
        View v("one two three");
        v.w.SetSelection(7, 7);
        v.Key(Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(v.Text(), QByteArray("one  three"));
        v.Key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(v.Text(), QByteArray("one three"));
    }

    void tripleClickSelectsTheLine() {
        View v("first line\r\nsecond line\r\nthird");
        const QPoint at = v.PointOf(16);
        QTest::mouseDClick(v.w.viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(v.w.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(v.w.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(v.w.SelectionStart(), 12);
        QCOMPARE(v.w.SelectionEnd(), 25);
    }

    void mouseClickPlacesTheCaretAndDragSelects() {
        View v("first line\r\nsecond line");
        const QPoint a = v.PointOf(2);
        const QPoint b = v.PointOf(15);
        QTest::mouseClick(v.w.viewport(), Qt::LeftButton, {}, a);
        QCOMPARE(v.w.Caret(), 2);
        QTest::mousePress(v.w.viewport(), Qt::LeftButton, {}, a);
        QTest::mouseMove(v.w.viewport(), b);
        QTest::mouseRelease(v.w.viewport(), Qt::LeftButton, {}, b);
        QCOMPARE(v.w.SelectionStart(), 2);
        QCOMPARE(v.w.SelectionEnd(), 15);
    }

    void aLongLineIsInTheHorizontalScrollRange() {
        View v("short\r\n" + QByteArray(100'000, 'w'), false);
        QScrollBar* h = v.w.horizontalScrollBar();
        QVERIFY(h->maximum() > 100'000);  // every w is wider than a pixel
        h->setValue(h->maximum());
        const QPoint end = v.w.CaretRect(v.w.Buffer().Size()).center();
        QVERIFY(v.w.viewport()->rect().contains(end));
    }

    void selectingBelowTheTextScrollsIt() {
        QByteArray text;
        for (int i = 0; i < 200; ++i) text += "line\r\n";
        View v(text, false, {300, 200});
        QTest::mousePress(v.w.viewport(), Qt::LeftButton, {}, v.PointOf(0));
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 400),
                         v.w.viewport()->mapToGlobal(QPointF(20, 400)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.w.viewport(), &move);
        const int before = v.w.verticalScrollBar()->value();
        QTRY_VERIFY(v.w.verticalScrollBar()->value() > before + 3);
        QVERIFY(v.w.SelectionEnd() > 6 * 20);
        QTest::mouseRelease(v.w.viewport(), Qt::LeftButton, {}, QPoint(20, 100));
    }

    void doubleClickSelectsAWord() {
        View v("one (tw\xE9o) three");
        QTest::mouseDClick(v.w.viewport(), Qt::LeftButton, {}, v.PointOf(6));
        QCOMPARE(v.w.SelectionStart(), 5);
        QCOMPARE(v.w.SelectionEnd(), 9);
    }

    void wrappedLineTakesRowsAndDownStaysInTheLine() {
        QByteArray line;
        for (int i = 0; i < 400; ++i) line += "word ";
        View v(line + "\r\nnext", true, {300, 300});
        const QRect first = v.w.CaretRect(0);
        const QRect later = v.w.CaretRect(150);
        QVERIFY(later.top() > first.top());  // on a lower row
        QVERIFY(v.w.CaretRect(200).top() > later.top());
        v.Key(Qt::Key_Down);
        QVERIFY(v.w.Caret() > 0);
        QVERIFY(v.w.Caret() < line.size());               // the next row of the same line
        QVERIFY(v.w.verticalScrollBar()->maximum() > 1);  // the bar counts rows, not lines
        v.w.SetWordWrap(false);
        QCOMPARE(v.w.CaretRect(150).top(), first.top());
    }

    // With wrap the vertical bar counts screen rows: it shows when the rows do not fit, a
    // click in its track moves one screen of rows, and its thumb moves row by row through a
    // long line.
    void theWrappedScrollBarCountsRows_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("firstLine");  // bytes of the first line
        QByteArray words;
        for (int i = 0; i < 2000; ++i) words += "word ";
        QTest::newRow("one line of 10 KB") << words << qsizetype(words.size());
        const QByteArray paragraph = words.left(3000);
        QTest::newRow("three long paragraphs")
            << paragraph + "\r\n" + paragraph + "\r\n" + paragraph << qsizetype(paragraph.size());
        QTest::newRow("a few short lines, no bar")
            << QByteArray("one\r\ntwo\r\nthree") << qsizetype(3);
    }
    void theWrappedScrollBarCountsRows() {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, firstLine);
        View v(text, true, {300, 300});
        QScrollBar* bar = v.w.verticalScrollBar();
        const QPoint topLeft(6, 6);
        if (text.size() < 100) {
            QCOMPARE(bar->maximum(), 0);
            return;
        }
        QVERIFY(bar->maximum() > 0);
        // Where the row a screen below the top starts: Down from the start keeps to x 0.
        for (int i = 0; i < bar->pageStep(); ++i) v.Key(Qt::Key_Down);
        const qsizetype pageDown = v.w.Caret();
        QVERIFY(pageDown > 0 && pageDown < firstLine);
        v.w.SetSelection(0, 0);
        v.w.EnsureCaretVisible();
        QCOMPARE(bar->value(), 0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(v.w.PositionAt(topLeft), pageDown);
        // The thumb in the middle shows the middle of the text; one step on, the next row.
        bar->setValue(bar->maximum() / 2);
        const qsizetype middle = v.w.PositionAt(topLeft);
        QVERIFY2(middle > text.size() / 4 && middle < text.size() * 3 / 4,
                 qPrintable(QString::number(middle)));
        bar->setValue(bar->value() + 1);
        const qsizetype next = v.w.PositionAt(topLeft);
        QVERIFY(next > middle);
        QVERIFY(next - middle < 100);
        bar->setValue(bar->maximum());
        QVERIFY(v.w.viewport()->rect().contains(v.PointOf(text.size())));  // the end shows
    }

    // A new text shows from its start, and the bar stands there, wherever the old one was and
    // whether the new one is longer or shorter.
    void aNewTextShowsFromItsStartWithTheBarThere_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("shorter");
        QTest::newRow("wrap, longer") << true << false;
        QTest::newRow("wrap, shorter") << true << true;
        QTest::newRow("no wrap, longer") << false << false;
        QTest::newRow("no wrap, shorter") << false << true;
    }
    void aNewTextShowsFromItsStartWithTheBarThere() {
        QFETCH(bool, wrap);
        QFETCH(bool, shorter);
        const QByteArray line("a line of words\r\n");
        const QByteArray text = line.repeated(3000);
        View v(text, wrap, {300, 300});
        QScrollBar* bar = v.w.verticalScrollBar();
        bar->setValue(bar->maximum() * 3 / 4);
        // Shorter: its last top is well before the old one's value.
        v.w.SetText(line.repeated(shorter ? 1000 : 6000));
        QApplication::processEvents();
        QCOMPARE(v.w.PositionAt(QPoint(6, 6)), qsizetype{0});
        QCOMPARE(bar->value(), 0);
        bar->setValue(1);
        QCOMPARE(v.w.PositionAt(QPoint(6, 6)), line.size());
    }

    // A new width keeps the line at the top of the screen, and the bar on the top: one step of
    // the bar on from there is the next row, not a row the old width's value stood for.
    void aNewWidthKeepsTheBarOnTheTop() {
        QByteArray text;
        for (int i = 0; i < 3000; ++i) {
            text += "line " + QByteArray::number(i) + ' ' + QByteArray("word ").repeated(i % 30);
            text += "\r\n";
        }
        View v(text, true, {300, 300});
        QScrollBar* bar = v.w.verticalScrollBar();
        const QPoint topLeft(6, 6);
        bar->setValue(bar->maximum() / 2);
        const qsizetype top = v.w.PositionAt(topLeft);
        v.w.resize(220, 300);
        QApplication::processEvents();
        const qsizetype kept = v.w.PositionAt(topLeft);
        QCOMPARE(v.w.Buffer().LineOfPosition(kept), v.w.Buffer().LineOfPosition(top));
        bar->setValue(bar->value() + 1);
        const qsizetype next = v.w.PositionAt(topLeft);
        QVERIFY2(next > kept && next - kept < 100, qPrintable(QString::number(next - kept)));
    }

    // Edits keep the rows counted as a fresh count of the same text gives them: typing, a new
    // line, lines joined, a paste of several lines, undo; in UTF-8 too, where rows hold
    // characters of several bytes.
    void theRowCountFollowsEdits_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("large");  // rows guessed rather than laid out
        const QByteArray utf8Word("w\xC3\xB6rd \xE4\xB8\xAD\xE6\x96\x87 ");
        QTest::newRow("code page") << QByteArray("word ") << false << false;
        QTest::newRow("UTF-8") << utf8Word << true << false;
        QTest::newRow("code page, large text") << QByteArray("word ") << false << true;
        QTest::newRow("UTF-8, large text") << utf8Word << true << true;
    }
    void theRowCountFollowsEdits() {
        QFETCH(QByteArray, word);
        QFETCH(bool, utf8);
        QFETCH(bool, large);
        const auto encoding =
            utf8 ? TextEncoding::Encoding::Utf8 : TextEncoding::Encoding::Windows1252;
        QByteArray paragraph;
        for (int i = 0; i < 300; ++i) paragraph += word;
        View v(QByteArray(), true, {300, 300});
        v.w.SetEncoding(encoding);
        QByteArray rest;
        if (large) {
            // Lines of many lengths, a few of them longer than any row count kept by length.
            for (int i = 0; rest.size() < (5 << 20); ++i) {
                rest += "\r\n" + word.repeated(i % 7 == 6 ? 1200 : 1 + i % 50);
            }
        }
        v.w.SetText(paragraph + "\r\nshort\r\n" + paragraph + rest);
        const auto verifyAsFresh = [&](const char* step) { VerifyRowsAsFresh(v, encoding, step); };
        verifyAsFresh("as loaded");
        const qsizetype at = word.size() * 140;
        v.w.SetSelection(at, at);
        // Typed a character at a time, as a keyboard sends them.
        const QString typed =
            QString::fromUtf8(utf8 ? "m\xC3\xB6re \xE4\xB8\xAD words " : "more words here ");
        for (const QChar c : typed) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&v.w, &key);
        }
        QCOMPARE(v.w.Caret(), at + TextRules::FromOutside(typed, encoding).size());
        verifyAsFresh("typing");
        v.Key(Qt::Key_Return);
        verifyAsFresh("a new line");
        v.Key(Qt::Key_Backspace);
        v.Key(Qt::Key_End);
        v.Key(Qt::Key_Delete);
        verifyAsFresh("lines joined");
        v.w.InsertFromOutside(QString::fromUtf8(paragraph + "\n\n" + paragraph));
        verifyAsFresh("a paste of several lines");
        v.w.Undo();
        verifyAsFresh("undo");
    }

    // Every line one row, as in most files: the rows follow an edit that makes a line wrap,
    // a new line in it, and the undo of both.
    void theRowCountFollowsEditsOfShortLines_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("a few") << 400;
        QTest::newRow("many, rows guessed") << 400'000;
    }
    void theRowCountFollowsEditsOfShortLines() {
        QFETCH(int, lines);
        QByteArray text;
        for (int i = 0; i < lines; ++i) text += "line " + QByteArray::number(i) + "\r\n";
        View v(text, true, {300, 300});
        const auto encoding = TextEncoding::Encoding::Windows1252;
        VerifyRowsAsFresh(v, encoding, "as loaded");
        const qsizetype scrollRows = v.w.verticalScrollBar()->maximum();
        const qsizetype at = text.indexOf("line " + QByteArray::number(lines / 2));
        v.w.SetSelection(at, at);
        v.w.InsertFromOutside(QString(400, QLatin1Char('w')));
        VerifyRowsAsFresh(v, encoding, "a line that wraps");
        QVERIFY(v.w.verticalScrollBar()->maximum() > scrollRows);
        v.Key(Qt::Key_Return);
        VerifyRowsAsFresh(v, encoding, "a new line in it");
        v.w.Undo();
        v.w.Undo();
        QCOMPARE(v.Text(), text);
        VerifyRowsAsFresh(v, encoding, "undone");
        QCOMPARE(v.w.verticalScrollBar()->maximum(), scrollRows);
        v.Key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(v.w.viewport()->rect().contains(v.PointOf(text.size())));
    }

    // A large text has its rows counted only as far as the view goes: the middle of the bar
    // shows the same row as when every line was counted first, and an edit far beyond what was
    // counted, a new line in it, and its undo keep the rows of a fresh count.
    void theRowsOfALargeTextAreCountedAsFarAsNeeded() {
        QByteArray text;
        for (int i = 0; text.size() < (5 << 20); ++i) {
            text += "line " + QByteArray::number(i) + ' ' + QByteArray("word ").repeated(i % 40);
            text += "\r\n";
        }
        View v(text, true, {300, 300});
        const auto encoding = TextEncoding::Encoding::Windows1252;
        VerifyRowsAsFresh(v, encoding, "as loaded");
        const QPoint topLeft(6, 6);
        QScrollBar* bar = v.w.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const qsizetype middle = v.w.PositionAt(topLeft);
        View counted(text, true, {300, 300});
        counted.Key(Qt::Key_End, Qt::ControlModifier);  // every line's rows counted
        counted.w.verticalScrollBar()->setValue(bar->maximum() / 2);
        QCOMPARE(counted.w.PositionAt(topLeft), middle);
        QVERIFY(middle > text.size() / 4 && middle < text.size() * 3 / 4);
        // Near the end, out of view: an edit where no row was counted yet.
        const qsizetype nearEnd = text.lastIndexOf("line ", text.size() - 1000);
        v.w.SetSelection(nearEnd, nearEnd);
        v.w.InsertFromOutside(QString(500, QLatin1Char('w')) + QStringLiteral("\n"));
        VerifyRowsAsFresh(v, encoding, "an edit beyond the rows counted");
        v.w.Undo();
        QCOMPARE(v.Text(), text);
        VerifyRowsAsFresh(v, encoding, "undone");
        v.Key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(v.w.viewport()->rect().contains(v.PointOf(text.size())));
    }

    // A small text made large by a paste has its rows counted as a large text's are, as a
    // fresh view of it counts them.
    void aLargePasteCountsItsRowsAsALargeText() {
        QString lines;
        for (int i = 0; lines.size() < (5 << 20); ++i) {
            // Long words: a row laid out ends well short of where a guess by length ends it.
            lines += QStringLiteral("line %1 ").arg(i) +
                     QStringLiteral("abcdefghijklmnopqrstuvw ").repeated(i % 12);
            lines += QLatin1Char('\n');
        }
        // Lines enough for the scroll bar already, so the paste changes no row's width.
        const QByteArray small = QByteArray("small\r\n").repeated(200);
        View v(small, true, {300, 300});
        v.w.InsertFromOutside(lines);
        VerifyRowsAsFresh(v, TextEncoding::Encoding::Windows1252, "pasted");
        v.w.Undo();
        QCOMPARE(v.Text(), small);
        VerifyRowsAsFresh(v, TextEncoding::Encoding::Windows1252, "undone");
    }

    void wrapBreaksAfterSpaces() {
        View v("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll", true, {150, 300});
        // Every row starts at a word: the caret at a word's first letter sits at the left edge.
        for (qsizetype pos = 0; pos < 60; pos += 5) {
            const QRect r = v.w.CaretRect(pos);
            if (r.left() <= 5) QCOMPARE(v.Text()[pos - (pos > 0 ? 1 : 0)], pos > 0 ? ' ' : 'a');
        }
        QVERIFY(v.w.CaretRect(55).top() > v.w.CaretRect(0).top());
    }

    void aVeryLongLineScrollsToItsMiddle() {
        const QByteArray line(4'000'000, 'x');
        View v(line, false);
        v.w.SetSelection(2'000'000, 2'000'000);
        v.w.EnsureCaretVisible();
        const QRect r = v.w.CaretRect(2'000'000);
        QVERIFY(v.w.viewport()->rect().contains(r.center()));
        v.Keys("y");
        QCOMPARE(v.w.Buffer().At(2'000'000), 'y');
        const QRect after = v.w.CaretRect(2'000'001);
        QVERIFY(v.w.viewport()->rect().contains(after.center()));
        QCOMPARE(v.w.PositionAt(after.center() + QPoint(1, 0)), 2'000'001);
    }

    // The caret before each character is where Qt puts it, and a click just inside the
    // character's leading edge (its right edge in a right-to-left word) puts the caret there;
    // End puts it at the right end of the row.
    void aClickOnACharacterPutsTheCaretBeforeIt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("combining marks") << QByteArray(
            "e\xCC\x81"
            "te\xCC\x81 a\xCC\x8A\xCC\x81"
            "b");
        QTest::newRow("CJK") << QByteArray("ab \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 cd");
        QTest::newRow("emoji sequence") << QByteArray(
            "x \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
            "\xF0\x9F\x91\xA7 y \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 z");
        QTest::newRow("Hebrew between Latin words")
            << QByteArray("one \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D two");
        QTest::newRow("Arabic between Latin words")
            << QByteArray("one \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 two");
    }
    void aClickOnACharacterPutsTheCaretBeforeIt() {
        QFETCH(QByteArray, text);
        Utf8View v(text + "\r\nnext");
        const QString decoded = QString::fromUtf8(text);
        const QtLine qt(decoded, v.w.font());
        const int left = v.w.CaretRect(0).x();
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, decoded);
        for (qsizetype u = 0; u < decoded.size(); u = clusters.toNextBoundary()) {
            clusters.setPosition(u);
            const qsizetype pos = decoded.left(u).toUtf8().size();
            const auto direction = QChar::direction(decoded.at(u).unicode());
            const bool rtl = direction == QChar::DirR || direction == QChar::DirAL;
            const QRect caret = v.w.CaretRect(pos);
            QVERIFY2(qAbs(caret.x() - left - qt.X(u)) <= 1, qPrintable(QString::number(pos)));
            QTest::mouseClick(v.w.viewport(), Qt::LeftButton, {},
                              QPoint(caret.x() + (rtl ? -2 : 2), caret.center().y()));
            QCOMPARE(v.w.Caret(), pos);
        }
        v.Key(Qt::Key_End);
        QCOMPARE(v.w.Caret(), text.size());
        const int fromStart = v.w.CaretRect(v.w.Caret()).x() - v.w.CaretRect(0).x();
        QVERIFY2(qAbs(fromStart - qt.Width()) <= 1, qPrintable(QString::number(fromStart)));
    }

    // A control character in a row laid out by Qt still shows as its hex code in a box, drawn
    // as in a row of ASCII, not as the font's missing glyph.
    void aStandInAmongCharactersBeyondAsciiIsBoxed() {
        Utf8View shaped(QByteArray("\0\xC3\xA9\xE4\xB8\xAD", 6));
        Utf8View plain(QByteArray("\0ab", 3));
        const QRect first = shaped.w.CaretRect(0);
        const QRect box(first.topLeft(), QPoint(shaped.w.CaretRect(1).x() - 1, first.bottom()));
        QCOMPARE(plain.w.CaretRect(1).x(), shaped.w.CaretRect(1).x());
        const QImage drawn = shaped.Grab().copy(box);
        QCOMPARE(drawn, plain.Grab().copy(box));
        // The missing glyph of the font, drawn where the box is.
        QImage missing(shaped.Grab());
        {
            QPainter p(&missing);
            p.fillRect(box, shaped.w.palette().color(QPalette::Base));
            p.setFont(shaped.w.font());
            p.setPen(shaped.w.palette().color(QPalette::Text));
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(0x0378)));
        }
        QVERIFY(drawn != missing.copy(box));
        const QRgb base = shaped.w.palette().color(QPalette::Base).rgb();
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) ink += drawn.pixel(x, y) != base ? 1 : 0;
        }
        QVERIFY(ink > box.height());  // at least the box's sides
    }

    // Where a position is drawn and the position found at that point agree, on short and long
    // lines, with wrap on and off, before and after edits inside a long line's cached layout.
    void caretPlaceAndPointAgree_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("short, no wrap") << false << 60 << false;
        QTest::newRow("short, wrap") << true << 60 << false;
        QTest::newRow("long, no wrap") << false << 50'000 << false;
        QTest::newRow("long, wrap") << true << 50'000 << false;
        QTest::newRow("UTF-8 beyond ASCII, short, no wrap") << false << 60 << true;
        QTest::newRow("UTF-8 beyond ASCII, long, no wrap") << false << 50'000 << true;
        QTest::newRow("UTF-8 beyond ASCII, long, wrap") << true << 50'000 << true;
    }
    void caretPlaceAndPointAgree() {
        QFETCH(bool, wrap);
        QFETCH(int, lineLength);
        QFETCH(bool, utf8);
        QByteArray line;
        while (line.size() < lineLength)
            line += utf8 ? "ab\tcd \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 " : "ab\tcd efgh ";
        line.truncate(lineLength);
        View v({}, wrap, {320, 240});
        if (utf8) v.w.SetEncoding(TextEncoding::Encoding::Utf8);
        v.w.SetText("top\r\n" + line + "\r\nend");
        const qsizetype base = 5;
        for (int round = 0; round < 3; ++round) {
            for (qsizetype offset : {qsizetype{0}, qsizetype{7}, qsizetype{lineLength / 2},
                                     qsizetype{lineLength / 2 + 3}, qsizetype{lineLength - 1}}) {
                const qsizetype pos = v.w.Buffer().CharStartAt(base + offset);
                v.w.SetSelection(pos, pos);
                v.w.EnsureCaretVisible();
                const QRect r = v.w.CaretRect(pos);
                QVERIFY2(v.w.viewport()->rect().contains(r.center()),
                         qPrintable(QString::number(pos)));
                // Just right of the caret line is still this position, unless a tab starts here.
                if (v.Text()[pos] != '\t') QCOMPARE(v.w.PositionAt(r.center() + QPoint(1, 0)), pos);
            }
            // Edit in the middle of the long line, then check again.
            v.w.SetSelection(base + lineLength / 2, base + lineLength / 2);
            v.Keys(round == 1 ? "wide words inserted " : "x");
            if (round == 2) {
                v.Key(Qt::Key_Backspace);
                v.Key(Qt::Key_Backspace);
            }
            QCOMPARE(v.w.Buffer().LineCount(), 3);
        }
    }

    void pastedTextIsAdmittedToTheCodePage() {
        View v("");
        QGuiApplication::clipboard()->setText(
            QString::fromUtf8("a\xE2\x82\xAC\xCE\xA9\xE2\x90\x80\r\nb\nc"));
        v.w.Paste();
        QCOMPARE(v.Text(), QByteArray("a\x80??\r\nb\r\nc"));
    }

    void droppedTextEntersAtThePointInTheCodePage() {
        View v("abcd");
        QMimeData data;
        data.setText(QString::fromUtf8("X\xCE\xA9\n"));
        QDragEnterEvent enter(v.PointOf(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.w.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(v.PointOf(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.w.viewport(), &drop);
        QCOMPARE(v.Text(), QByteArray("abX?\r\ncd"));
    }

    void copiedStandInsRoundTrip() {
        View v(QByteArray("a\0b\r\nc", 6));
        v.w.SelectAll();
        v.w.Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("a\xE2\x90\x80"
                                                                         "b\nc"));
        v.w.Cut();
        QCOMPARE(v.Text(), QByteArray());
    }

    void undoTakesBackATypingRun() {
        View v("x");
        v.Key(Qt::Key_End);
        v.Keys("abc");
        v.Key(Qt::Key_Home);
        v.Keys("Z");
        QCOMPARE(v.Text(), QByteArray("Zxabc"));
        v.w.Undo();
        QCOMPARE(v.Text(), QByteArray("xabc"));
        v.w.Undo();
        QCOMPARE(v.Text(), QByteArray("x"));
        QVERIFY(!v.w.CanUndo());
        v.w.Redo();
        QCOMPARE(v.Text(), QByteArray("xabc"));
    }

    void aReplacementOutsideTheHistoryClearsIt() {
        View v("abc");
        v.Keys("x");
        v.w.SetSelection(0, 1);
        v.w.ReplaceSelection("yy", false);
        QCOMPARE(v.Text(), QByteArray("yyabc"));
        QVERIFY(!v.w.CanUndo());
    }

    void inputMethodCommitIsAdmittedToTheCodePage() {
        View v("ab");
        v.w.SetSelection(1, 1);
        QInputMethodEvent compose(QStringLiteral("\u00E9"), {});
        QApplication::sendEvent(&v.w, &compose);
        QCOMPARE(v.Text(), QByteArray("ab"));  // composing changes nothing yet
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("\xC3\xA9\xCE\xA9"));
        QApplication::sendEvent(&v.w, &commit);
        QCOMPARE(v.Text(), QByteArray("a\xE9?b"));
        QCOMPARE(static_cast<QWidget&>(v.w).inputMethodQuery(Qt::ImSurroundingText).toString(),
                 QString::fromLatin1("a\xE9?b"));
        QCOMPARE(static_cast<QWidget&>(v.w).inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    }

    void accessibleTextReadsOnlyWhatIsAsked() {
        View v("one two\r\nthree");
        v.w.SetSelection(4, 7);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&v.w);
        QVERIFY(a);
        QAccessibleTextInterface* t = a->textInterface();
        QVERIFY(t);
        QCOMPARE(t->characterCount(), 13);  // the CR LF is one line break
        QCOMPARE(t->text(4, 7), QStringLiteral("two"));
        QCOMPARE(t->cursorPosition(), 7);
        int start = -1;
        int end = -1;
        t->selection(0, &start, &end);
        QCOMPARE(start, 4);
        QCOMPARE(end, 7);
        QCOMPARE(t->textAtOffset(5, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("two"));
        QCOMPARE(t->textAtOffset(10, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("three"));
        QCOMPARE(start, 8);
        QCOMPARE(t->textAfterOffset(1, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("three"));
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("one two\n"));
        t->setCursorPosition(2);
        QCOMPARE(v.w.Caret(), 2);
        QCOMPARE(t->offsetAtPoint(v.w.viewport()->mapToGlobal(v.PointOf(5))), 5);
    }

    // Offsets count each CR LF once, so every offset is a place the caret can stand: either
    // side of a break, never between its CR and LF.
    void accessibleOffsetsCountABreakOnce_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<QString>("character");
        QTest::newRow("before the first break") << 2 << qsizetype(2) << QStringLiteral("\n");
        QTest::newRow("an empty line") << 3 << qsizetype(4) << QStringLiteral("\n");
        QTest::newRow("after the second break") << 4 << qsizetype(6) << QStringLiteral("c");
        QTest::newRow("the end") << 6 << qsizetype(8) << QString();
    }
    void accessibleOffsetsCountABreakOnce() {
        QFETCH(int, offset);
        QFETCH(qsizetype, position);
        QFETCH(QString, character);
        View v("ab\r\n\r\ncd");
        QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&v.w)->textInterface();
        QCOMPARE(t->characterCount(), 6);
        QCOMPARE(t->text(0, 6), QStringLiteral("ab\n\ncd"));
        t->setCursorPosition(offset);
        QCOMPARE(v.w.Caret(), position);
        QCOMPARE(t->cursorPosition(), offset);
        int start = -1;
        int end = -1;
        QCOMPARE(t->textAtOffset(offset, QAccessible::CharBoundary, &start, &end), character);
    }

    // In UTF-8 an offset counts the characters of the text offered, as QString does (an emoji
    // beyond the basic plane is two), not the bytes that hold them.
    void accessibleOffsetsCountCharactersInUtf8_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<QString>("character");
        QTest::newRow("e acute") << 1 << qsizetype(1) << QString::fromUtf8("\xC3\xA9");
        QTest::newRow("CJK") << 2 << qsizetype(3) << QString::fromUtf8("\xE4\xB8\xAD");
        QTest::newRow("emoji") << 3 << qsizetype(6) << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("after the emoji") << 5 << qsizetype(10) << QStringLiteral("b");
        QTest::newRow("the break") << 6 << qsizetype(11) << QStringLiteral("\n");
        QTest::newRow("the next line") << 7 << qsizetype(13) << QString::fromUtf8("\xC3\xA9");
    }
    void accessibleOffsetsCountCharactersInUtf8() {
        QFETCH(int, offset);
        QFETCH(qsizetype, position);
        QFETCH(QString, character);
        View v{QByteArray()};
        v.w.SetEncoding(TextEncoding::Encoding::Utf8);
        v.w.SetText(
            "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"
            "b\r\n\xC3\xA9z");
        QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&v.w)->textInterface();
        const QString offered = QString::fromUtf8(
            "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"
            "b\n\xC3\xA9z");
        QCOMPARE(t->characterCount(), offered.size());
        QCOMPARE(t->text(0, t->characterCount()), offered);
        QCOMPARE(t->text(offset, offset + character.size()), character);
        t->setCursorPosition(offset);
        QCOMPARE(v.w.Caret(), position);
        QCOMPARE(t->cursorPosition(), offset);
        int start = -1;
        int end = -1;
        QCOMPARE(t->textAtOffset(offset, QAccessible::CharBoundary, &start, &end), character);
        QCOMPARE(start, offset);
        QCOMPARE(end, offset + character.size());
    }

    void replaceAllIsOneUndo() {
        View v("cat catalog Cat cat");
        QCOMPARE(v.w.ReplaceAll("cat", "dog\r\n", false, true), 3);
        QCOMPARE(v.Text(), QByteArray("dog\r\n catalog dog\r\n dog\r\n"));
        QCOMPARE(v.w.Buffer().LineCount(), 4);
        v.w.Undo();
        QCOMPARE(v.Text(), QByteArray("cat catalog Cat cat"));
        QCOMPARE(v.w.ReplaceAll("aa", "b", true, false), 0);
    }

    void findOverTheEditedText() {
        View v("alpha beta");
        v.w.SetSelection(5, 5);
        v.Keys(" Gamma");
        QCOMPARE(v.w.Find("gamma", 0, v.w.Buffer().Size(), false, false), 6);
        QCOMPARE(v.w.Find("gamma", 0, v.w.Buffer().Size(), true, false), -1);
        QCOMPARE(v.w.Find("bet", 0, v.w.Buffer().Size(), true, true), -1);
    }
};

QUILLET_TEST_MAIN(TestTextEditView)
#include "test_textedit_view.moc"
