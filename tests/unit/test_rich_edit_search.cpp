// The editor control's find, replace and change notification: positions that count a line
// break as two, whole words and case, replacements that Undo reverts, and which operations
// count as a change of the text.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <functional>
#include <map>

#include "platform/editor/RichEdit.h"
#include "tests/support/TestMain.h"

namespace {

using Operation = std::function<void(TRichEdit&)>;

// Operations on an editor that holds "one two" with "two" selected.
const std::map<QString, Operation>& Operations() {
    static const std::map<QString, Operation> ops = {
        {"SetText", [](TRichEdit& e) { e.SetText("other"); }},
        {"Clear", [](TRichEdit& e) { e.Clear(); }},
        {"SetFont",
         [](TRichEdit& e) {
             e.SetFont(TFont{"Monospace", 14, TColor{0x0000FF}, 1});
         }},
        {"SetColor", [](TRichEdit& e) { e.SetColor(TColor{0x00FFFF}); }},
        {"SetWordWrap", [](TRichEdit& e) { e.SetWordWrap(!e.WordWrap()); }},
        {"SetSelStart", [](TRichEdit& e) { e.SetSelStart(1); }},
        {"SelectAll", [](TRichEdit& e) { e.SelectAll(); }},
        {"Copy", [](TRichEdit& e) { e.CopyToClipboard(); }},
        {"Cut", [](TRichEdit& e) { e.CutToClipboard(); }},
        {"Cut nothing",
         [](TRichEdit& e) {
             e.SetSelStart(2);
             e.CutToClipboard();
         }},
        {"Paste",
         [](TRichEdit& e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             e.PasteFromClipboard();
         }},
        {"Paste nothing",
         [](TRichEdit& e) {
             QGuiApplication::clipboard()->clear();
             e.PasteFromClipboard();
         }},
        {"Typing", [](TRichEdit& e) { QTest::keyClick(e.focusProxy(), Qt::Key_X); }},
        {"Undo",
         [](TRichEdit& e) {
             QTest::keyClick(e.focusProxy(), Qt::Key_X);
             e.Undo();
         }},
        {"SetSelText", [](TRichEdit& e) { e.SetSelText(QStringLiteral("2")); }},
        {"SetSelText same", [](TRichEdit& e) { e.SetSelText(QStringLiteral("two")); }},
        {"ReplaceAll none", [](TRichEdit& e) { e.ReplaceAll("absent", "x", 0); }},
        {"ReplaceAll", [](TRichEdit& e) { e.ReplaceAll("o", "0", 0); }},
    };
    return ops;
}

}  // namespace

class RichEditSearchTest : public QObject {
    Q_OBJECT

  private slots:
    void findText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");  // -1: to the end of the text
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<int>("found");

        const unsigned word = stWholeWord;
        const unsigned cased = stMatchCase;
        QTest::newRow("first") << QByteArray("abc abc") << "abc" << 0 << -1 << 0u << 0;
        QTest::newRow("from inside the first")
            << QByteArray("abc abc") << "abc" << 1 << -1 << 0u << 4;
        QTest::newRow("range ends inside the match")
            << QByteArray("abc abc") << "abc" << 1 << 5 << 0u << -1;
        QTest::newRow("range ends with the match")
            << QByteArray("abc abc") << "abc" << 1 << 6 << 0u << 4;
        QTest::newRow("overlap is skipped") << QByteArray("aaa") << "aa" << 2 << -1 << 0u << -1;
        QTest::newRow("nothing to find") << QByteArray("abc") << "" << 0 << -1 << 0u << -1;
        QTest::newRow("empty range") << QByteArray("abc") << "abc" << 0 << 0 << 0u << -1;
        QTest::newRow("absent") << QByteArray("abc") << "abd" << 0 << -1 << 0u << -1;

        QTest::newRow("any case") << QByteArray("Hello HELLO") << "hello" << 0 << -1 << 0u << 0;
        QTest::newRow("match case, none")
            << QByteArray("Hello HELLO") << "hello" << 0 << -1 << cased << -1;
        QTest::newRow("match case")
            << QByteArray("Hello HELLO") << "HELLO" << 0 << -1 << cased << 6;
        QTest::newRow("accented, any case")
            << QByteArray("caf\xC9") << QString::fromUtf8("café") << 0 << -1 << 0u << 0;
        QTest::newRow("accented, match case")
            << QByteArray("caf\xC9") << QString::fromUtf8("café") << 0 << -1 << cased << -1;
        QTest::newRow("S caron, any case")
            << QByteArray("x\x8A") << QString::fromUtf8("š") << 0 << -1 << 0u << 1;
        QTest::newRow("no-break space is no space") << QByteArray("a\xA0") + "b"
                                                    << "a b" << 0 << -1 << 0u << -1;
        QTest::newRow("no-break space")
            << QByteArray("a\xA0") + "b" << QString::fromUtf8("a\u00a0b") << 0 << -1 << 0u << 0;

        QTest::newRow("part of a word") << QByteArray("concat cat") << "cat" << 0 << -1 << 0u << 3;
        QTest::newRow("whole word") << QByteArray("concat cat") << "cat" << 0 << -1 << word << 7;
        QTest::newRow("whole word before a digit")
            << QByteArray("cat9 cat") << "cat" << 0 << -1 << word << 5;
        QTest::newRow("whole word before punctuation")
            << QByteArray("cat_x") << "cat" << 0 << -1 << word << 0;
        QTest::newRow("whole word at a line's end")
            << QByteArray("xcat\r\ncat") << "cat" << 0 << -1 << word << 6;
        QTest::newRow("whole word right after a refused one")
            << QByteArray("ba-a-") << "a-" << 0 << -1 << word << 3;
        QTest::newRow("whole word, neighbour outside the range")
            << QByteArray("xcat cat") << "cat" << 1 << -1 << word << 5;
        QTest::newRow("whole word and case")
            << QByteArray("Cat cat") << "cat" << 0 << -1 << (word | cased) << 4;

        QTest::newRow("after line breaks")
            << QByteArray("ab\r\ncd\r\nab") << "ab" << 1 << -1 << 0u << 8;
        QTest::newRow("second line") << QByteArray("ab\r\ncd") << "cd" << 0 << -1 << 0u << 4;
        QTest::newRow("start between CR and LF")
            << QByteArray("ab\r\ncd") << "cd" << 3 << -1 << 0u << 4;
        QTest::newRow("across a break, CR LF")
            << QByteArray("ab\r\ncd") << "b\r\nc" << 0 << -1 << 0u << 1;
        QTest::newRow("across a break, LF")
            << QByteArray("ab\r\ncd") << "b\nc" << 0 << -1 << 0u << 1;
        // A small range of a longer text.
        const QByteArray cats("xcat cat Cat cat cat cat cat cat\r\ncat cat cat cat cat");
        QTest::newRow("small range") << cats << "cat" << 9 << 3 << 0u << 9;
        QTest::newRow("small range, match case") << cats << "cat" << 9 << 3 << cased << -1;
        QTest::newRow("small range, whole word, neighbour outside")
            << cats << "cat" << 1 << 3 << word << -1;
        QTest::newRow("small range, whole word") << cats << "cat" << 5 << 3 << word << 5;
        QTest::newRow("small range after a break") << cats << "cat" << 34 << 4 << word << 34;
        QTest::newRow("small range across a break") << cats << "t\r\nc" << 30 << 6 << 0u << 31;
        QTest::newRow("after a NUL") << QByteArray("a\0b", 3) << "b" << 0 << -1 << 0u << 2;
    }

    void findText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, find);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(unsigned, options);
        QFETCH(int, found);
        TRichEdit editor;
        editor.SetText(text);
        if (length < 0) length = editor.TextLength() - start;
        QCOMPARE(editor.FindText(find, start, length, options), found);
    }

    void setSelTextIsOneUndoableChange() {
        TRichEdit editor;
        editor.SetText("hello world");
        editor.SetSelStart(6);
        editor.SetSelLength(5);
        editor.SetSelText(QStringLiteral("there"));
        QCOMPARE(editor.Text(), QByteArray("hello there"));
        QCOMPARE(editor.SelStart(), 11);
        QCOMPARE(editor.SelLength(), 0);
        QVERIFY(editor.CanUndo());
        editor.Undo();
        QCOMPARE(editor.Text(), QByteArray("hello world"));
        QVERIFY(!editor.CanUndo());
    }

    // What the code page lacks becomes '?', and any line break becomes CR LF.
    void setSelTextEntersInTheCodePage() {
        TRichEdit editor;
        editor.SetText("ab");
        editor.SetSelStart(1);
        editor.SetSelText(QString::fromUtf8("x中€\ry\nz\r\n"));
        QCOMPARE(editor.Text(), QByteArray("ax?\x80\r\ny\r\nz\r\nb"));
        QCOMPARE(editor.SelStart(), 12);
    }

    void replaceAll_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("result");

        QTest::newRow("none") << QByteArray("abc") << "x"
                              << "y" << 0u << 0 << QByteArray("abc");
        QTest::newRow("one") << QByteArray("abc") << "b"
                             << "XYZ" << 0u << 1 << QByteArray("aXYZc");
        QTest::newRow("many, any case") << QByteArray("Cat cat CAT") << "cat"
                                        << "dog" << 0u << 3 << QByteArray("dog dog dog");
        QTest::newRow("match case")
            << QByteArray("Cat cat CAT") << "cat"
            << "dog" << unsigned{stMatchCase} << 1 << QByteArray("Cat dog CAT");
        QTest::newRow("whole word")
            << QByteArray("cat concat cat.") << "cat"
            << "dog" << unsigned{stWholeWord} << 2 << QByteArray("dog concat dog.");
        QTest::newRow("non-overlapping") << QByteArray("aaaaa") << "aa"
                                         << "b" << 0u << 2 << QByteArray("bba");
        QTest::newRow("replacement holds the find text")
            << QByteArray("a a a") << "a"
            << "ba" << 0u << 3 << QByteArray("ba ba ba");
        QTest::newRow("on several lines") << QByteArray("x\r\nx\r\nx") << "x"
                                          << "yy" << 0u << 3 << QByteArray("yy\r\nyy\r\nyy");
        QTest::newRow("a line break away") << QByteArray("a\r\nb\r\nc") << "\r\n"
                                           << " " << 0u << 2 << QByteArray("a b c");
        QTest::newRow("by nothing") << QByteArray("a-b-c") << "-"
                                    << "" << 0u << 2 << QByteArray("abc");
    }

    void replaceAll() {
        QFETCH(QByteArray, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(unsigned, options);
        QFETCH(int, count);
        QFETCH(QByteArray, result);
        TRichEdit editor;
        editor.SetText(text);
        int changes = 0;
        editor.OnChange = [&] { ++changes; };
        QCOMPARE(editor.ReplaceAll(find, replacement, options), count);
        QCOMPARE(editor.Text(), result);
        QCOMPARE(changes, count > 0 ? 1 : 0);
        QCOMPARE(editor.CanUndo(), count > 0);
        if (count == 0) return;
        editor.Undo();  // one step reverts them all
        QCOMPARE(editor.Text(), text);
        QVERIFY(!editor.CanUndo());
    }

    void onChange_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("SetText") << "SetText" << false << QByteArray("other");
        QTest::newRow("Clear") << "Clear" << false << QByteArray();
        QTest::newRow("SetFont") << "SetFont" << false << QByteArray("one two");
        QTest::newRow("SetColor") << "SetColor" << false << QByteArray("one two");
        QTest::newRow("SetWordWrap") << "SetWordWrap" << false << QByteArray("one two");
        QTest::newRow("SetSelStart") << "SetSelStart" << false << QByteArray("one two");
        QTest::newRow("SelectAll") << "SelectAll" << false << QByteArray("one two");
        QTest::newRow("Copy") << "Copy" << false << QByteArray("one two");
        QTest::newRow("Cut") << "Cut" << true << QByteArray("one ");
        QTest::newRow("Cut nothing") << "Cut nothing" << false << QByteArray("one two");
        QTest::newRow("Paste") << "Paste" << true << QByteArray("one pasted");
        QTest::newRow("Paste nothing") << "Paste nothing" << false << QByteArray("one two");
        QTest::newRow("Typing") << "Typing" << true << QByteArray("one x");
        QTest::newRow("Undo") << "Undo" << true << QByteArray("one two");
        QTest::newRow("SetSelText") << "SetSelText" << true << QByteArray("one 2");
        QTest::newRow("SetSelText same") << "SetSelText same" << true << QByteArray("one two");
        QTest::newRow("ReplaceAll none") << "ReplaceAll none" << false << QByteArray("one two");
        QTest::newRow("ReplaceAll") << "ReplaceAll" << true << QByteArray("0ne tw0");
    }

    void onChange() {
        QFETCH(QString, operation);
        QFETCH(bool, changes);
        QFETCH(QByteArray, result);
        TRichEdit editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.SetText("one two");
        editor.SetSelStart(4);
        editor.SetSelLength(3);
        int raised = 0;
        editor.OnChange = [&] { ++raised; };
        Operations().at(operation)(editor);
        QCOMPARE(editor.Text(), result);
        QCOMPARE(raised > 0, changes);
    }

    // Loading and New start a fresh history: Undo never brings back the text before them.
    void setTextAndClearEmptyTheUndoHistory() {
        TRichEdit editor;
        editor.SetSelText(QStringLiteral("typed"));
        QVERIFY(editor.CanUndo());
        editor.SetText("loaded");
        QVERIFY(!editor.CanUndo());
        editor.Undo();
        QCOMPARE(editor.Text(), QByteArray("loaded"));
        editor.SetSelText(QStringLiteral("typed"));
        editor.Clear();
        QVERIFY(!editor.CanUndo());
        editor.Undo();
        QCOMPARE(editor.Text(), QByteArray());
    }
};

QUILLET_TEST_MAIN(RichEditSearchTest)
#include "test_rich_edit_search.moc"
