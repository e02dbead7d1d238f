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
    // Built on the first call and kept. The keys are the names in onChange_data's "operation"
    // column, so an entry renamed here must be renamed there too.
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
             // Moving the start drops the selection of "two", which leaves the cut nothing to
             // take.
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
             // With an empty clipboard the paste must also leave the selected "two" in place, not
             // delete it.
             QGuiApplication::clipboard()->clear();
             e.PasteFromClipboard();
         }},
        {"Typing", [](TRichEdit& e) { QTest::keyClick(e.focusProxy(), Qt::Key_X); }},
        {"Undo",
         [](TRichEdit& e) {
             // The key replaces "two" by "x" and the undo brings it back. Typing alone already
             // raises OnChange, so it is the compared text that shows the undo worked.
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

// Replace All of the row (replaceAll_data's columns) in a document of the encoding, and
// its Undo.
void ReplaceAllOfTheRow(TextEncoding::Encoding encoding) {
    // QFETCH reads the current row by column name and exact type, so it works in a helper too, as
    // long as both data functions declare the same six columns. A failed comparison returns only
    // from this helper; its callers do nothing after it.
    QFETCH(QByteArray, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(unsigned, options);
    QFETCH(int, count);
    QFETCH(QByteArray, result);
    TRichEdit editor;
    // Set ahead of the text, so that the bytes are loaded under the encoding they are written in.
    editor.SetEncoding(encoding);
    editor.SetText(text);
    int changes = 0;
    editor.OnChange = [&] { ++changes; };
    QCOMPARE(editor.ReplaceAll(find, replacement, options), count);
    QCOMPARE(editor.Text(), result);
    // However many matches are replaced, the change is announced once; with no match it is not
    // announced, and the next check wants no undo step either.
    QCOMPARE(changes, count > 0 ? 1 : 0);
    QCOMPARE(editor.CanUndo(), count > 0);
    if (count == 0) return;
    editor.Undo();  // one step reverts them all
    QCOMPARE(editor.Text(), text);
    // The history is empty after a single Undo, so the replacements were not recorded one by one.
    QVERIFY(!editor.CanUndo());
}

}  // namespace

// Each "_data" slot feeds the slot of the same name, which runs once a row with a new editor, so
// no text or history passes between rows. The clipboard is shared by the whole program, which is
// why the paste operations set or clear it first.
class RichEditSearchTest : public QObject {
    Q_OBJECT

  private slots:
    // The text bytes are in Windows-1252 while the find text is Unicode. Columns are typed
    // strictly: a bare literal becomes a QString, so byte columns need QByteArray around it, and
    // options need the 0u form.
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
        // The match at 0 begins before the start, so the next one, at 4, is found.
        QTest::newRow("from inside the first")
            << QByteArray("abc abc") << "abc" << 1 << -1 << 0u << 4;
        // The range covers bytes 1 to 5, and the match at 4 needs byte 6 as well. One byte more,
        // in the next row, lets it in.
        QTest::newRow("range ends inside the match")
            << QByteArray("abc abc") << "abc" << 1 << 5 << 0u << -1;
        QTest::newRow("range ends with the match")
            << QByteArray("abc abc") << "abc" << 1 << 6 << 0u << 4;
        // From 2 only one "a" is left, too short for "aa".
        QTest::newRow("overlap is skipped") << QByteArray("aaa") << "aa" << 2 << -1 << 0u << -1;
        // An empty find text gives -1, not a match of length zero at the start.
        QTest::newRow("nothing to find") << QByteArray("abc") << "" << 0 << -1 << 0u << -1;
        QTest::newRow("empty range") << QByteArray("abc") << "abc" << 0 << 0 << 0u << -1;
        QTest::newRow("absent") << QByteArray("abc") << "abd" << 0 << -1 << 0u << -1;

        QTest::newRow("any case") << QByteArray("Hello HELLO") << "hello" << 0 << -1 << 0u << 0;
        QTest::newRow("match case, none")
            << QByteArray("Hello HELLO") << "hello" << 0 << -1 << cased << -1;
        QTest::newRow("match case")
            << QByteArray("Hello HELLO") << "HELLO" << 0 << -1 << cased << 6;
        // The find text is converted before comparing: 0xC9 is the capital of the accented letter
        // searched for, so it matches until case counts.
        QTest::newRow("accented, any case")
            << QByteArray("caf\xC9") << QString::fromUtf8("café") << 0 << -1 << 0u << 0;
        QTest::newRow("accented, match case")
            << QByteArray("caf\xC9") << QString::fromUtf8("café") << 0 << -1 << cased << -1;
        // This pair lies outside the regular spacing of capitals and small letters: 0x8A and 0x9A
        // are 16 apart, not 32. In the next row 0x9F and 0xFF are 96 apart.
        QTest::newRow("S caron, any case")
            << QByteArray("x\x8A") << QString::fromUtf8("š") << 0 << -1 << 0u << 1;
        QTest::newRow("y diaeresis, any case")
            << QByteArray("x\x9F") << QString::fromUtf8("ÿ") << 0 << -1 << 0u << 1;
        // Unicode folds the Kelvin sign to "k", but the code page has no such character, so here
        // it must match nothing. The UTF-8 rows expect the opposite.
        QTest::newRow("no Kelvin sign in the code page")
            << QByteArray("k") << QString::fromUtf8("\u212A") << 0 << -1 << 0u << -1;
        // The "b" is added separately because "\xA0b" would be read as one longer hex escape.
        QTest::newRow("no-break space is no space") << QByteArray("a\xA0") + "b"
                                                    << "a b" << 0 << -1 << 0u << -1;
        QTest::newRow("no-break space")
            << QByteArray("a\xA0") + "b" << QString::fromUtf8("a\u00a0b") << 0 << -1 << 0u << 0;

        QTest::newRow("part of a word") << QByteArray("concat cat") << "cat" << 0 << -1 << 0u << 3;
        QTest::newRow("whole word") << QByteArray("concat cat") << "cat" << 0 << -1 << word << 7;
        // A digit continues a word, so the match at 0 is refused and the one at 5 taken.
        QTest::newRow("whole word before a digit")
            << QByteArray("cat9 cat") << "cat" << 0 << -1 << word << 5;
        // The underscore counts as punctuation here, unlike in a programmer's idea of a word.
        QTest::newRow("whole word before punctuation")
            << QByteArray("cat_x") << "cat" << 0 << -1 << word << 0;
        QTest::newRow("whole word at a line's end")
            << QByteArray("xcat\r\ncat") << "cat" << 0 << -1 << word << 6;
        // The match at 1 is refused because "b" stands before it. The next begins at 3, exactly
        // where the refused one ended, so the scan must not skip past that byte.
        QTest::newRow("whole word right after a refused one")
            << QByteArray("ba-a-") << "a-" << 0 << -1 << word << 3;
        // The "x" at 0 lies before the range but still makes "cat" at 1 part of a word. The range
        // limits the match, not the look at its neighbours.
        QTest::newRow("whole word, neighbour outside the range")
            << QByteArray("xcat cat") << "cat" << 1 << -1 << word << 5;
        QTest::newRow("whole word and case")
            << QByteArray("Cat cat") << "cat" << 0 << -1 << (word | cased) << 4;

        // Both breaks count two bytes, which puts the last "ab" at 8.
        QTest::newRow("after line breaks")
            << QByteArray("ab\r\ncd\r\nab") << "ab" << 1 << -1 << 0u << 8;
        QTest::newRow("second line") << QByteArray("ab\r\ncd") << "cd" << 0 << -1 << 0u << 4;
        // Starting at 3, on the LF, is allowed and does not shift the result.
        QTest::newRow("start between CR and LF")
            << QByteArray("ab\r\ncd") << "cd" << 3 << -1 << 0u << 4;
        // A break in the find text matches the stored CR LF whether it is given as CR LF or as LF
        // alone.
        QTest::newRow("across a break, CR LF")
            << QByteArray("ab\r\ncd") << "b\r\nc" << 0 << -1 << 0u << 1;
        QTest::newRow("across a break, LF")
            << QByteArray("ab\r\ncd") << "b\nc" << 0 << -1 << 0u << 1;
        // A small range of a longer text.
        const QByteArray cats("xcat cat Cat cat cat cat cat cat\r\ncat cat cat cat cat");
        // Bytes 9 to 11 are exactly "Cat". With case the row after it finds nothing, since the
        // next "cat" starts at 13, outside the range.
        QTest::newRow("small range") << cats << "cat" << 9 << 3 << 0u << 9;
        QTest::newRow("small range, match case") << cats << "cat" << 9 << 3 << cased << -1;
        // Bytes 1 to 3 are the "cat" of "xcat": the range holds the match alone, and the "x"
        // outside still refuses it.
        QTest::newRow("small range, whole word, neighbour outside")
            << cats << "cat" << 1 << 3 << word << -1;
        QTest::newRow("small range, whole word") << cats << "cat" << 5 << 3 << word << 5;
        QTest::newRow("small range after a break") << cats << "cat" << 34 << 4 << word << 34;
        // The range is 30 to 35 and the match takes 31 to 34: the "t", CR, LF and the "c" of the
        // second line.
        QTest::newRow("small range across a break") << cats << "t\r\nc" << 30 << 6 << 0u << 31;
        // The length is given because the literal alone would end at its NUL.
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
        // The rest of the text from the start, counted in the same bytes as the positions.
        if (length < 0) length = editor.TextLength() - start;
        QCOMPARE(editor.FindText(find, start, length, options), found);
    }

    // In a UTF-8 document: Unicode's simple case folding, a match's own length, and whole
    // words of Unicode letters.
    void findTextInUtf8_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<int>("found");
        // The bytes matched in the text, which can differ from the length of the find text; 0 when
        // nothing is found.
        QTest::addColumn<int>("length");

        const unsigned word = stWholeWord;
        const unsigned cased = stMatchCase;
        using B = QByteArray;
        const QString sigma = QString::fromUtf8("σ");
        QTest::newRow("E acute finds e acute")
            << B("caf\xC3\xA9") << QString::fromUtf8("CAFÉ") << 0u << 0 << 5;
        QTest::newRow("e acute finds E acute")
            << B("CAF\xC3\x89") << QString::fromUtf8("café") << 0u << 0 << 5;
        QTest::newRow("match case keeps e acute apart")
            << B("CAF\xC3\x89") << QString::fromUtf8("CAFé") << cased << -1 << 0;
        // The capital, small and final sigma fold to one letter, so each finds the others; this
        // row and the next two try three of the pairings.
        QTest::newRow("capital sigma finds small") << B("x\xCE\xA3") << sigma << 0u << 1 << 2;
        QTest::newRow("final sigma finds small") << B("x\xCF\x82") << sigma << 0u << 1 << 2;
        QTest::newRow("small sigma finds final")
            << B("\xCF\x83") << QString::fromUtf8("ς") << 0u << 0 << 2;
        // "M" is at 4, and the length is 1 + 2 + 5 = 8 because the A diaeresis takes two bytes.
        QTest::newRow("A diaeresis in a longer word")
            << B("Das M\xC3\x84RCHEN") << QString::fromUtf8("märchen") << 0u << 4 << 8;
        QTest::newRow("Cyrillic") << B("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2")
                                  << QString::fromUtf8("привет") << 0u << 0 << 12;
        QTest::newRow("Greek with an accent")
            << B("\xCE\x86\xCE\xA1\xCE\x97\xCE\xA3") << QString::fromUtf8("άρης") << 0u << 0 << 8;
        // One byte typed, three bytes matched. The next row goes the other way: the three-byte
        // sign matches a single "K".
        QTest::newRow("k finds the Kelvin sign") << B("5 \xE2\x84\xAA") << "k" << 0u << 2 << 3;
        QTest::newRow("the Kelvin sign finds K")
            << B("5 K") << QString::fromUtf8("\u212A") << 0u << 2 << 1;
        QTest::newRow("the Kelvin sign in a word")
            << B("x\xE2\x84\xAAILO") << "kilo" << 0u << 1 << 6;
        // With case the sign at 0 is no "k"; it takes three bytes and the space one, so the letter
        // is at 4.
        QTest::newRow("Kelvin sign, match case") << B("\xE2\x84\xAA k") << "k" << cased << 4 << 1;
        QTest::newRow("long s finds s") << B("Me\xC5\xBF") << "mes" << 0u << 0 << 4;
        // Full folding would turn the sharp s into "ss" and match. Simple folding maps one
        // character to one, so it does not.
        QTest::newRow("no full folding")
            << B("STRASSE") << QString::fromUtf8("straße") << 0u << -1 << 0;
        // The capital sharp s is a single character that folds to the small one: four letters and
        // three bytes make 7.
        QTest::newRow("sharp s and capital sharp s")
            << B("STRA\xE1\xBA\x9E") << QString::fromUtf8("straß") << 0u << 0 << 7;

        // Long enough for the quick scan, with matches of many possible lengths.
        const B pad(40, '.');
        // Nine letters, four of them a long s of two bytes, give 9 + 4 = 13. The literal is cut up
        // so that no hex escape runs on into the "a" after it.
        QTest::newRow("long s many times") << pad +
                                                  "\xC5\xBF"
                                                  "a\xC5\xBF\xC5\xBF"
                                                  "afra\xC5\xBF" +
                                                  pad
                                           << "SASSAFRAS" << 0u << 40 << 13;
        // The lengths add up as "TA" 2, long s 2, Kelvin sign 3 and "S" 1, so 8. The plain "tasks"
        // after it must not be preferred.
        QTest::newRow("fixed opening, then k and s")
            << pad + "TA\xC5\xBF\xE2\x84\xAAS tasks" + pad << "tasks" << 0u << 40 << 8;
        // The earliest match wins, with its own length of 4, although a six-byte one follows.
        QTest::newRow("a match at either length")
            << pad + "pink ink pin\xE2\x84\xAA" + pad << "PINK" << 0u << 40 << 4;
        QTest::newRow("the longer one") << pad + "pin\xE2\x84\xAA" + pad << "PINK" << 0u << 40 << 6;

        // Only whole characters match, never bytes of one.
        QTest::newRow("same last byte, other character")
            << B("\xC4\xA9 \xCE\xA9") << QString::fromUtf8("é") << 0u << -1 << 0;
        QTest::newRow("tail of a three-byte character")
            << B("\xE3\x83\xA9") << QString::fromUtf8("é") << 0u << -1 << 0;
        QTest::newRow("a stray byte stands alone") << B("\xC3"
                                                        "A")
                                                   << "a" << 0u << 1 << 1;
        // The first 0xC3 has no continuation byte and stands alone. The second begins a real
        // character, so the match is at 1 and not at 0.
        QTest::newRow("a stray byte is no letter")
            << B("\xC3\xC3\x89") << QString::fromUtf8("é") << 0u << 1 << 2;

        QTest::newRow("whole word: u diaeresis is a letter") << B("\xC3\xBC"
                                                                  "ber")
                                                             << "ber" << word << -1 << 0;
        // The alpha takes two bytes and, being a letter, refuses the first "ab"; the second starts
        // at 5.
        QTest::newRow("whole word: Greek letter after")
            << B("ab\xCE\xB1 ab") << "ab" << word << 5 << 2;
        QTest::newRow("whole word: folded") << B("\xC3\x9C"
                                                 "BER \xC3\xBC"
                                                 "ber")
                                            << QString::fromUtf8("über") << word << 0 << 5;
        QTest::newRow("whole word: Arabic digit after")
            << B("ab\xD9\xA3 ab") << "ab" << word << 5 << 2;
        // A stray byte is not a letter, so "ber" right after it still counts as a whole word.
        QTest::newRow("whole word: after a stray byte") << B("\xC3"
                                                             "ber")
                                                        << "ber" << word << 1 << 3;
    }

    void findTextInUtf8() {
        QFETCH(QByteArray, text);
        QFETCH(QString, find);
        QFETCH(unsigned, options);
        QFETCH(int, found);
        QFETCH(int, length);
        TRichEdit editor;
        editor.SetEncoding(TextEncoding::Encoding::Utf8);
        editor.SetText(text);
        // Starts at -1 so that the rows without a match show FindText writing a 0, not leaving the
        // variable alone.
        qsizetype matched = -1;
        QCOMPARE(editor.FindText(find, 0, editor.TextLength(), options, &matched), found);
        QCOMPARE(matched, length);
    }

    // After edits the text lies in pieces; a match across the end of one piece and the start
    // of the next is found as in the joined text.
    void findAcrossPieces_data() {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QList<int>>("edits");     // pairs: a position, then bytes removed there
        QTest::addColumn<QByteArray>("inserted");  // each edit's insertion, '|' between them
        QTest::addColumn<QString>("find");
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<int>("found");

        using B = QByteArray;
        const B xs(6000, 'x');
        const B ys(6000, 'y');
        // "ZE" ends at 6002, where "bra" is typed in: the match begins in the loaded text and ends
        // in the insertion.
        QTest::newRow("loaded, inserted")
            << xs + "ZE" + ys << QList<int>{6002, 0} << B("bra") << "zebra" << 0u << 6000;
        QTest::newRow("inserted, loaded")
            << xs + "ZE" + ys << QList<int>{6002, 0} << B("bra") << "bray" << 0u << 6002;
        // Taking out the Q at 6002 leaves two stretches of loaded text side by side, with the word
        // across their seam.
        QTest::newRow("two loaded pieces")
            << xs + "zeQbra" + ys << QList<int>{6002, 1} << B() << "ZEBRA" << 0u << 6000;
        // The match runs through three pieces: "xze" from the loaded text, the inserted "b", then
        // the first "y". It starts at 5999, on the last "x".
        QTest::newRow("over a short piece")
            << xs + "ze" + ys << QList<int>{6002, 0} << B("b") << "xzeby" << 0u << 5999;
        // Five insertions at 0, each in front of the one before: "a", "r", "b", "e", "z" turn "ab"
        // into "zebraab".
        QTest::newRow("many short pieces") << B("ab") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                                           << B("a|r|b|e|z") << "zebraa" << 0u << 0;
        // The Kelvin sign takes 6000 to 6002, so removing the Q at 6003 puts the seam right behind
        // a three-byte character.
        QTest::newRow("a folded character split off")
            << xs + "\xE2\x84\xAAQILO" + ys << QList<int>{6003, 1} << B() << "kilo" << 0u << 6000;
        // Without the Q the text reads " cats cat". The "s" that refuses the first "cat" lies in
        // the next piece, so the neighbour has to be looked up across the seam.
        QTest::newRow("whole word across pieces")
            << xs + " catQs cat" << QList<int>{6004, 1} << B("") << "cat" << unsigned{stWholeWord}
            << 6006;
        // The edited text holds "zebra", so the comparison succeeds over the seam and fails only
        // at the last letter.
        QTest::newRow("absent") << xs + "zeQbra" + ys << QList<int>{6002, 1} << B() << "zebu" << 0u
                                << -1;
    }

    void findAcrossPieces() {
        QFETCH(QByteArray, loaded);
        QFETCH(QList<int>, edits);
        QFETCH(QByteArray, inserted);
        QFETCH(QString, find);
        QFETCH(unsigned, options);
        QFETCH(int, found);
        TRichEdit editor;
        editor.SetEncoding(TextEncoding::Encoding::Utf8);
        editor.SetText(loaded);
        const QList<QByteArray> insertions = inserted.split('|');
        // The pairs are applied in turn, so a position counts in the text the earlier edits left.
        // A missing insertion is read as empty, which makes the step a plain removal.
        for (qsizetype i = 0; i + 1 < edits.size(); i += 2) {
            editor.SetSelStart(edits[i]);
            editor.SetSelLength(edits[i + 1]);
            editor.SetSelText(QString::fromUtf8(insertions.value(i / 2)));
        }
        QCOMPARE(editor.FindText(find, 0, editor.TextLength(), options), found);
        // As in the same text in one piece, from every start.
        TRichEdit joined;
        joined.SetEncoding(TextEncoding::Encoding::Utf8);
        // Loading the edited text into a second editor gives the same bytes without the seams, and
        // its answers serve as the expected ones.
        joined.SetText(editor.Text());
        // Runs from up to eight bytes before the match to one past it, so starts on both sides are
        // tried: for 6000 that is 5992 to 6001. With nothing found, -1, only start 0 is left.
        for (int start = std::max(0, found - 8); start <= found + 1; ++start) {
            const int length = editor.TextLength() - start;
            QCOMPARE(editor.FindText(find, start, length, options),
                     joined.FindText(find, start, length, options));
        }
    }

    void setSelTextIsOneUndoableChange() {
        TRichEdit editor;
        editor.SetText("hello world");
        editor.SetSelStart(6);
        editor.SetSelLength(5);
        editor.SetSelText(QStringLiteral("there"));
        QCOMPARE(editor.Text(), QByteArray("hello there"));
        // The caret ends behind the new text, 6 + 5 = 11, with nothing selected.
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
        // The Chinese character has no place in the code page and the euro sign is 0x80 there. The
        // lone CR, the lone LF and the CR LF become one break each, so eleven bytes go in and the
        // caret moves from 1 to 12.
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
        // The "cat" inside "concat" is refused, while the full stop after the last one does not
        // refuse it.
        QTest::newRow("whole word")
            << QByteArray("cat concat cat.") << "cat"
            << "dog" << unsigned{stWholeWord} << 2 << QByteArray("dog concat dog.");
        // The search goes on behind each match: two pairs are replaced and the fifth "a" has no
        // partner.
        QTest::newRow("non-overlapping") << QByteArray("aaaaa") << "aa"
                                         << "b" << 0u << 2 << QByteArray("bba");
        // Text just put in is not searched again, otherwise the "a" in "ba" would be replaced
        // without end.
        QTest::newRow("replacement holds the find text")
            << QByteArray("a a a") << "a"
            << "ba" << 0u << 3 << QByteArray("ba ba ba");
        QTest::newRow("on several lines") << QByteArray("x\r\nx\r\nx") << "x"
                                          << "yy" << 0u << 3 << QByteArray("yy\r\nyy\r\nyy");
        // A break can be the thing replaced: both bytes go, and the lines join.
        QTest::newRow("a line break away") << QByteArray("a\r\nb\r\nc") << "\r\n"
                                           << " " << 0u << 2 << QByteArray("a b c");
        QTest::newRow("by nothing") << QByteArray("a-b-c") << "-"
                                    << "" << 0u << 2 << QByteArray("abc");
    }

    void replaceAll() { ReplaceAllOfTheRow(TextEncoding::Encoding::Windows1252); }

    // Folded matches in UTF-8 give way to the replacement; every other byte stays, a stray one
    // too.
    void replaceAllInUtf8_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("result");
        using B = QByteArray;
        // The byte 0xE9 would be the accented letter in Windows-1252, but here it is a stray one:
        // it stays as it was, and the real character after it is replaced.
        QTest::newRow("e acute, any case") << B("\xC3\x89t\xC3\xA9 \xC3\xA8 \xE9\xC3\xA9")
                                           << QString::fromUtf8("é") << "e" << 0u << 3
                                           << B("ete \xC3\xA8 \xE9"
                                                "e");
        // The sign itself matches "k" and is replaced by an equal one, which still counts, so the
        // total is 3. The long s folds to another letter and stays.
        QTest::newRow("the Kelvin sign and k")
            << B("\xE2\x84\xAA k K \xC5\xBF") << "k" << QString::fromUtf8("\u212A") << 0u << 3
            << B("\xE2\x84\xAA \xE2\x84\xAA \xE2\x84\xAA \xC5\xBF");
        // The matches are 6, 3 and 3 bytes long, so the space each one gives up has to come from
        // its own length.
        QTest::newRow("shorter and longer matches") << B("\xC5\xBFi\xE2\x84\xAA SIK sik") << "sik"
                                                    << "x" << 0u << 3 << B("x x x");
        // The first sigma is replaced by itself and counted; the second is refused because an
        // alpha follows it; the last, a final sigma, becomes the capital.
        QTest::newRow("sigma, whole word")
            << B("\xCE\xA3 \xCF\x82\xCE\xB1 \xCF\x82") << QString::fromUtf8("σ")
            << QString::fromUtf8("Σ") << unsigned{stWholeWord} << 2
            << B("\xCE\xA3 \xCF\x82\xCE\xB1 \xCE\xA3");
        QTest::newRow("match case") << B("\xC3\x89 \xC3\xA9") << QString::fromUtf8("é") << "e"
                                    << unsigned{stMatchCase} << 1 << B("\xC3\x89 e");
    }
    void replaceAllInUtf8() { ReplaceAllOfTheRow(TextEncoding::Encoding::Utf8); }

    // The column "changes" says whether OnChange may be raised at all. Loads, looks and selection
    // do not count as changes; edits do.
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
        // Replacing "two" by the same word leaves the text equal but is still announced, so
        // listeners cannot take a notification as proof of a difference.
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
        // Set last, so the load and the selection made for the test are not counted.
        editor.OnChange = [&] { ++raised; };
        // A name missing from the map makes at() throw instead of passing as an operation that did
        // nothing.
        Operations().at(operation)(editor);
        QCOMPARE(editor.Text(), result);
        // Only whether it was raised matters, since an operation made of several steps, such as
        // typing and undoing, may raise it more than once.
        QCOMPARE(raised > 0, changes);
    }

    // Loading and New start a fresh history: Undo never brings back the text before them.
    void setTextAndClearEmptyTheUndoHistory() {
        TRichEdit editor;
        editor.SetSelText(QStringLiteral("typed"));
        QVERIFY(editor.CanUndo());
        editor.SetText("loaded");
        QVERIFY(!editor.CanUndo());
        // With an empty history Undo has to do nothing: neither the earlier typing nor the empty
        // text before it may return.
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
