// The editing widget and the clipboard, headless: what a paste puts in the buffer in each
// encoding, what a copy gives other programs, a copy that outlives the document's edits, a copy
// pasted back here, deletions and cuts undone and redone, and a large text there and back.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/TextRules.h"
#include "platform/editor/textedit/TextView.h"
#include "tests/support/TestMain.h"

using textedit::TextView;
using Encoding = TextEncoding::Encoding;

namespace {

constexpr int kCodePage = static_cast<int>(Encoding::Windows1252);
constexpr int kUtf8 = static_cast<int>(Encoding::Utf8);
constexpr int kUtf16 = static_cast<int>(Encoding::Utf16Le);

struct View {
    TextView w;
    View(const QByteArray& text, int encoding) {
        w.resize(400, 300);
        w.SetEncoding(static_cast<Encoding>(encoding));
        w.SetText(text);
        w.show();
    }
    QByteArray Text() const { return w.Buffer().Text(); }
};

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

// What another program under X11 is given: the text as UTF-8 bytes.
QByteArray ClipboardBytes(const QString& format = QStringLiteral("text/plain")) {
    return QGuiApplication::clipboard()->mimeData()->data(format);
}

// A text of every kind of character the encoding holds, `size` bytes or a little more, its
// breaks CR LF as in the buffer, the characters that cannot come back as they were (NUL and the
// code page's undefined bytes, whose stand-ins enter as '?', and UTF-8's stray bytes) left out.
QByteArray MixedText(qsizetype size, bool utf8) {
    QByteArray piece;
    if (utf8) {
        piece =
            "plain ASCII, \xC3\xA9t\xC3\xA9, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x98\x80\t"
            "\x01\x7F\xC2\x85\xEF\xBB\xBF\r\n\r\nx";
    } else {
        for (int b = 1; b < 256; ++b) {
            if (b == '\r' || b == '\n' || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
                b == 0x9D)
                continue;
            piece += static_cast<char>(b);
            if (b % 37 == 0) piece += "\r\n";
        }
    }
    QByteArray text;
    while (text.size() < size) text += piece;
    return text;
}

void CheckTextAndClipboard(const View& v, const QByteArray& text, const QString& clipboard) {
    QVERIFY(v.Text() == text);  // not QCOMPARE: no dump of 64 KiB on a failure
    QCOMPARE(Clipboard(), clipboard);
}

// The text, and where each of its lines starts, are those of `text`.
void CheckTextAndLines(const View& v, const QByteArray& text) {
    QVERIFY(v.Text() == text);
    const textedit::TextBuffer& buffer = v.w.Buffer();
    QCOMPARE(buffer.LineCount(), text.count("\r\n") + 1);
    qsizetype start = 0;
    for (qsizetype line = 0; line < buffer.LineCount(); ++line) {
        if (buffer.LineStart(line) != start) QFAIL(qPrintable(QString::number(line)));
        start = text.indexOf("\r\n", start) + 2;
    }
}

// Copied from a text of `from`, the whole of it or a part of it in pieces, then pasted between
// "[]" after a document of `to` was opened in the same view: `pasted` comes in, goes with Undo,
// comes back with Redo, and is what the copy's text gives as any other program's would.
void CheckOwnPaste(const QByteArray& copied, int from, int to, const QByteArray& pasted,
                   bool whole) {
    View v(copied, from);
    if (whole) {
        v.w.SelectAll();
    } else {
        v.w.SetSelection(0, 0);
        v.w.ReplaceSelection("<");
        v.w.SetSelection(1, 1 + copied.size());
    }
    v.w.Copy();
    v.w.SetEncoding(static_cast<Encoding>(to));
    v.w.SetText("[]");
    v.w.SetSelection(1, 1);
    v.w.Paste();
    QCOMPARE(v.Text(), "[" + pasted + "]");
    QCOMPARE(v.w.Caret(), 1 + pasted.size());
    v.w.Undo();
    QCOMPARE(v.Text(), QByteArray("[]"));
    v.w.Redo();
    QCOMPARE(v.Text(), "[" + pasted + "]");
    View other("[]", to);
    QGuiApplication::clipboard()->setText(Clipboard());
    other.w.SetSelection(1, 1);
    other.w.Paste();
    QCOMPARE(other.Text(), v.Text());
}

}  // namespace

class TestTextEditClipboard : public QObject {
    Q_OBJECT

  private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The clipboard's text as other programs offer it, pasted into an empty document: as
    // characters, and as the UTF-8 bytes that most programs send.
    void pastedTextGivesTheBuffersBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const QString letters = QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
        QTest::newRow("UTF-8: e acute, CJK, emoji")
            << letters << kUtf8 << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
        QTest::newRow("code page: e acute; CJK and emoji are one ? each")
            << letters << kCodePage << QByteArray("\xE9??");
        QTest::newRow("code page: euro, S caron, omega")
            << QString::fromUtf8("\xE2\x82\xAC\xC5\xA0\xCE\xA9") << kCodePage
            << QByteArray("\x80\x8A?");
        const QString breaks = QStringLiteral("a\r\nb\rc\nd\n\re\r\r\nf\r");
        const QByteArray crLf("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\nf\r\n");
        QTest::newRow("UTF-8: CR LF, lone CR, lone LF, LF CR") << breaks << kUtf8 << crLf;
        QTest::newRow("code page: the same breaks") << breaks << kCodePage << crLf;
        QTest::newRow("breaks among long ASCII runs")
            << QStringLiteral("abcdefg\nhijklmno\r\npqrstuv\rwxyz0123456789\n") << kCodePage
            << QByteArray("abcdefg\r\nhijklmno\r\npqrstuv\r\nwxyz0123456789\r\n");
        const QString controls = QString(QChar(0)) + QStringLiteral("\x01\x1F\x7F\t") +
                                 QChar(0x85) + QStringLiteral("abcd");
        QTest::newRow("UTF-8: NUL and controls are characters") << controls << kUtf8
                                                                << QByteArray(
                                                                       "\0\x01\x1F\x7F\t\xC2\x85"
                                                                       "abcd",
                                                                       11);
        QTest::newRow("code page: NUL and C1 controls are ?, the others kept")
            << controls << kCodePage << QByteArray("?\x01\x1F\x7F\t?abcd");
        QTest::newRow("code page: the stand-ins are ?")
            << QString(QChar(0x2400)) + QChar(0x25A1) + QChar(0x25A5) << kCodePage
            << QByteArray("???");
        const QString lone = QString(QChar(0xD83D)) + QStringLiteral("a") + QChar(0xDE00) +
                             QChar(0xDE00) + QChar(0xD83D);
        QTest::newRow("UTF-8: lone surrogates are U+FFFD")
            << lone << kUtf8
            << QByteArray(
                   "\xEF\xBF\xBD"
                   "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("code page: lone surrogates are ?")
            << lone << kCodePage << QByteArray("?a???");
    }
    void pastedTextGivesTheBuffersBytes() {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        View v("", encoding);
        QGuiApplication::clipboard()->setText(text);
        v.w.Paste();
        QCOMPARE(v.Text(), bytes);
        QCOMPARE(v.w.Caret(), bytes.size());
        if (!text.isValidUtf16()) return;  // no UTF-8 holds a lone surrogate
        auto offered = std::make_unique<QMimeData>();
        offered->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
        QGuiApplication::clipboard()->setMimeData(offered.release());  // the clipboard's now
        View u("", encoding);
        u.w.Paste();
        QCOMPARE(u.Text(), bytes);
        QCOMPARE(u.w.Caret(), bytes.size());
    }

    // The whole text, and a part of a text in pieces after an edit, copied.
    void copyGivesTheText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 characters, CR LF as LF")
            << QByteArray("\xC3\xA9\xE4\xB8\xAD\r\n\xF0\x9F\x98\x80\r\n") << kUtf8
            << QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\n\xF0\x9F\x98\x80\n");
        QTest::newRow("code page letters and stand-ins")
            << QByteArray("\xE9\x80\r\n\x81\0z", 7) << kCodePage
            << QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\n\xE2\x96\xA1\xE2\x90\x80z");
        QTest::newRow("UTF-8: NUL is a character")
            << QByteArray("a\0b", 3) << kUtf8
            << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
        QTest::newRow("UTF-8: a stray byte is U+FFFD")
            << QByteArray("a\xE9z") << kUtf8 << QString::fromUtf8("a\xEF\xBF\xBDz");
        QTest::newRow("UTF-8: a lone surrogate's form is three stray bytes")
            << QByteArray("\xED\xA0\x80!") << kUtf8
            << QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!");
        QTest::newRow("UTF-8: a sequence cut short at the end, one U+FFFD a byte")
            << QByteArray("ab\xE4\xB8") << kUtf8 << QString::fromUtf8("ab\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("a long ASCII line with its break")
            << QByteArray("0123456789abcdefghij\r\n") << kCodePage
            << QStringLiteral("0123456789abcdefghij\n");
    }
    void copyGivesTheText() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, text);
        View v(bytes, encoding);
        v.w.SelectAll();
        v.w.Copy();
        QCOMPARE(Clipboard(), text);
        QCOMPARE(ClipboardBytes(), text.toUtf8());
        QCOMPARE(ClipboardBytes(QStringLiteral("text/plain;charset=utf-8")), text.toUtf8());
        // The same bytes in the middle of a text edited into pieces.
        View edited("[]", encoding);
        edited.w.SetSelection(1, 1);
        edited.w.ReplaceSelection(bytes);
        edited.w.SetSelection(1, 1 + bytes.size());
        edited.w.Copy();
        QCOMPARE(Clipboard(), text);
    }

    // What was copied stays on the clipboard, as it was, whatever the document does next: the
    // whole text (whose bytes the copy shares) and a part of it.
    void theClipboardKeepsTheCopyThroughEdits_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<bool>("whole");
        const std::array<const char*, 3> edits = {"typing over the copied text",
                                                  "everything deleted", "another text loaded"};
        for (int edit = 0; edit < 3; ++edit) {
            for (const bool whole : {true, false}) {
                QTest::addRow("%s, %s", edits.at(edit), whole ? "whole text" : "part")
                    << edit << whole;
            }
        }
    }
    void theClipboardKeepsTheCopyThroughEdits() {
        QFETCH(int, edit);
        QFETCH(bool, whole);
        View v("one\r\ntw\xC3\xB6", kUtf8);
        v.w.SetSelection(whole ? 0 : 2, v.w.Buffer().Size());
        const QString copied = QString::fromUtf8(whole ? "one\ntw\xC3\xB6" : "e\ntw\xC3\xB6");
        v.w.Copy();
        if (edit == 0) QTest::keyClicks(&v.w, QStringLiteral("xyz"));
        if (edit == 1) QTest::keyClick(&v.w, Qt::Key_Delete);
        if (edit == 2) v.w.SetText("another");
        QVERIFY(v.Text() != QByteArray("one\r\ntw\xC3\xB6"));
        QCOMPARE(Clipboard(), copied);
        View pasted("", kUtf8);
        pasted.w.Paste();
        QCOMPARE(pasted.Text(), TextRules::FromOutside(copied, Encoding::Utf8));
    }

    // A cut puts the text on the clipboard and takes it out; undone, the text is back and the
    // clipboard keeps the cut text until the next copy.
    void cutTextStaysOnTheClipboard() {
        View v("one\r\ntw\xC3\xB6", kUtf8);
        v.w.SelectAll();
        v.w.Cut();
        QCOMPARE(v.Text(), QByteArray());
        v.w.Undo();
        QCOMPARE(v.Text(), QByteArray("one\r\ntw\xC3\xB6"));
        QCOMPARE(Clipboard(), QString::fromUtf8("one\ntw\xC3\xB6"));
        v.w.SetSelection(0, 1);
        v.w.Copy();
        v.w.ReplaceSelection("Q");
        QCOMPARE(Clipboard(), QStringLiteral("o"));
    }

    // Cut, Undo, Redo, then Paste where the cut was: the clipboard keeps the cut bytes through
    // every undo and redo, and the paste brings the text back as it was; the whole of a text
    // loaded and not edited, and a part of a text in pieces.
    void cutUndoRedoPaste_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole, loaded, UTF-8") << kUtf8 << false << true;
        QTest::newRow("part, in pieces, UTF-8") << kUtf8 << true << false;
        QTest::newRow("part, loaded, code page") << kCodePage << false << false;
        QTest::newRow("whole, in pieces, code page") << kCodePage << true << true;
    }
    void cutUndoRedoPaste() {
        QFETCH(int, encoding);
        QFETCH(bool, edited);
        QFETCH(bool, whole);
        View v(MixedText(qsizetype{64} << 10, encoding == kUtf8), encoding);
        if (edited) {
            v.w.SetSelection(v.w.Buffer().LineStart(3), v.w.Buffer().LineStart(3));
            v.w.ReplaceSelection("inserted\r\n");
            v.w.SetSelection(1, 1);
            v.w.ReplaceSelection("x");
        }
        const QByteArray before = v.Text();
        const qsizetype from = whole ? 0 : v.w.Buffer().LineStart(2);
        const qsizetype to = whole ? before.size() : v.w.Buffer().LineStart(6);
        const QByteArray cut = before.mid(from, to - from);
        const QString onClipboard = TextRules::ForDisplay(cut, static_cast<Encoding>(encoding));
        v.w.SetSelection(from, to);
        v.w.Cut();
        const QByteArray after = QByteArray(before).remove(from, to - from);
        CheckTextAndClipboard(v, after, onClipboard);
        v.w.Undo();
        CheckTextAndClipboard(v, before, onClipboard);
        QCOMPARE(v.w.SelectionStart(), from);
        QCOMPARE(v.w.SelectionEnd(), to);
        v.w.Redo();
        CheckTextAndClipboard(v, after, onClipboard);
        v.w.Paste();
        CheckTextAndClipboard(v, before, onClipboard);
        v.w.Undo();
        v.w.Undo();
        CheckTextAndClipboard(v, before, onClipboard);
    }

    // A copy made here, pasted into the middle of another text after a document of the same or
    // another encoding was opened in the same view: the bytes are those the copy's text gives as
    // any other program's would, whether the whole text was copied or a part of a text in
    // pieces; undone and redone, the text is each time exactly as it was.
    void ownCopyPastesAsItsText_data() {
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("pasted");
        const QByteArray ascii("plain text\r\nand a second line\r\n");
        const QByteArray utf8("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\r\n\xD7\xA9");
        const QByteArray stray("a\xE9z\xC3\xA9\xE4\xB8");
        const QByteArray strayPasted("a\xEF\xBF\xBDz\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
        const QByteArray nul("a\0b\r\n\0", 6);
        QTest::newRow("ASCII, UTF-8") << ascii << kUtf8 << kUtf8 << ascii;
        QTest::newRow("ASCII, code page") << ascii << kCodePage << kCodePage << ascii;
        QTest::newRow("multi-byte UTF-8") << utf8 << kUtf8 << kUtf8 << utf8;
        QTest::newRow("UTF-8 into UTF-16") << utf8 << kUtf8 << kUtf16 << utf8;
        QTest::newRow("stray UTF-8 bytes are U+FFFD") << stray << kUtf8 << kUtf8 << strayPasted;
        QTest::newRow("a lone surrogate's form from UTF-16 is three U+FFFD")
            << QByteArray("\xED\xA0\x80!") << kUtf16 << kUtf8
            << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!");
        QTest::newRow("UTF-8: NUL is a character") << nul << kUtf8 << kUtf8 << nul;
        QTest::newRow("code page: NUL is ?")
            << nul << kCodePage << kCodePage << QByteArray("a?b\r\n?");
        QTest::newRow("code page letters and signs")
            << QByteArray("caf\xE9 \x80 \x8A\x9F\xA0\xFF") << kCodePage << kCodePage
            << QByteArray("caf\xE9 \x80 \x8A\x9F\xA0\xFF");
        QByteArray c1;
        for (int b = 0x80; b <= 0x9F; ++b) c1 += static_cast<char>(b);
        QTest::newRow("code page: 80..9F, the undefined bytes ?")
            << c1 << kCodePage << kCodePage
            << QByteArray(
                   "\x80?\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C?\x8E?"
                   "?\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C?\x9E\x9F");
        QTest::newRow("code page: undefined bytes among long ASCII runs and last")
            << QByteArray("abcdefghijklm\x9Dnopqrstuvwxyz0123456789\r\nABCDEFG\x81") << kCodePage
            << kCodePage << QByteArray("abcdefghijklm?nopqrstuvwxyz0123456789\r\nABCDEFG?");
        QTest::newRow("UTF-8 into the code page")
            << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\r\n") << kUtf8 << kCodePage
            << QByteArray("caf\xE9 \x80 ?\r\n");
        QTest::newRow("stray UTF-8 into the code page")
            << stray << kUtf8 << kCodePage << QByteArray("a?z\xE9??");
        const QByteArray codePage("caf\xE9 \x80\r\n\x81\0", 10);
        const QByteArray asUtf8("caf\xC3\xA9 \xE2\x82\xAC\r\n\xE2\x96\xA1\xE2\x90\x80");
        QTest::newRow("code page into UTF-8, its stand-ins as themselves")
            << codePage << kCodePage << kUtf8 << asUtf8;
        QTest::newRow("code page into UTF-16") << codePage << kCodePage << kUtf16 << asUtf8;
    }
    void ownCopyPastesAsItsText() {
        QFETCH(QByteArray, copied);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArray, pasted);
        for (const bool whole : {true, false}) {
            CheckOwnPaste(copied, from, to, pasted, whole);
            if (QTest::currentTestFailed()) return;
        }
    }

    // A copy of the whole text pasted into its own document, at its end and in its middle,
    // then edited inside the pasted text: every undo and redo gives the text and its lines
    // exactly as they were.
    void ownCopyPastedIntoItsDocumentUndoes_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << kUtf8;
        QTest::newRow("code page") << kCodePage;
    }
    void ownCopyPastedIntoItsDocumentUndoes() {
        QFETCH(int, encoding);
        const QByteArray text = MixedText(qsizetype{16} << 10, encoding == kUtf8);
        View v(text, encoding);
        v.w.SelectAll();
        v.w.Copy();
        v.w.SetSelection(text.size(), text.size());
        v.w.Paste();
        const qsizetype middle = v.w.Buffer().LineStart(5);
        v.w.SetSelection(middle, middle);
        v.w.Paste();
        const qsizetype inside = middle + v.w.Buffer().LineStart(3);
        v.w.SetSelection(inside, inside + 4);
        v.w.ReplaceSelection("\r\nnew\r\n");
        std::vector<QByteArray> states = {text, text + text};
        states.push_back(QByteArray(states.back()).insert(middle, text));
        states.push_back(QByteArray(states.back()).replace(inside, 4, "\r\nnew\r\n"));
        CheckTextAndLines(v, states.back());
        for (auto s = states.rbegin() + 1; s != states.rend(); ++s) {
            v.w.Undo();
            CheckTextAndLines(v, *s);
        }
        for (size_t i = 1; i < states.size(); ++i) {
            v.w.Redo();
            CheckTextAndLines(v, states[i]);
        }
    }

    // What a deletion removes comes back with its undo byte for byte, and goes again with its
    // redo: all of a text loaded and not edited, by Delete, Backspace and Cut; a large part of
    // it; a small part; a part of a text in pieces. Then typed into at many places, so that the
    // pieces are joined into one block, and all undone.
    void deletionsUndo_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");  // lines
        QTest::addColumn<int>("to");    // lines from the end
        QTest::addColumn<bool>("edited");
        QTest::newRow("all, Delete") << int(Qt::Key_Delete) << 0 << 0 << false;
        QTest::newRow("all, Backspace") << int(Qt::Key_Backspace) << 0 << 0 << false;
        QTest::newRow("all, Cut") << 0 << 0 << 0 << false;
        QTest::newRow("all but a line at each end, Delete")
            << int(Qt::Key_Delete) << 1 << 1 << false;
        QTest::newRow("a few lines, Backspace") << int(Qt::Key_Backspace) << 40 << 700 << false;
        QTest::newRow("all of a text in pieces, Delete") << int(Qt::Key_Delete) << 0 << 0 << true;
        QTest::newRow("most of a text in pieces, Cut") << 0 << 2 << 3 << true;
        QTest::newRow("most of the loaded text after an edit, Delete")
            << int(Qt::Key_Delete) << 30 << 1 << true;
    }
    void deletionsUndo() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, edited);
        QByteArray text = MixedText(qsizetype{64} << 10, true);
        View v(text, kUtf8);
        if (edited) {
            v.w.SetSelection(v.w.Buffer().LineStart(20), v.w.Buffer().LineStart(20));
            v.w.ReplaceSelection("typed\r\n");
            text = v.Text();
        }
        const textedit::TextBuffer& buffer = v.w.Buffer();
        const qsizetype start = buffer.LineStart(from);
        const qsizetype end = to == 0 ? text.size() : buffer.LineStart(buffer.LineCount() - to);
        v.w.SetSelection(start, end);
        if (key == 0) {
            v.w.Cut();
        } else {
            QTest::keyClick(&v.w, static_cast<Qt::Key>(key));
        }
        const QByteArray removed = QByteArray(text).remove(start, end - start);
        CheckTextAndLines(v, removed);
        v.w.Undo();
        CheckTextAndLines(v, text);
        QCOMPARE(v.w.SelectionStart(), start);
        QCOMPARE(v.w.SelectionEnd(), end);
        v.w.Redo();
        CheckTextAndLines(v, removed);
        // Typed into at 5,000 places: more pieces than are kept apart.
        QByteArray typed = removed;
        for (qsizetype i = 0; i < 5000; ++i) {
            const qsizetype at = buffer.LineStart(i * 7919 % buffer.LineCount());
            v.w.SetSelection(at, at);
            QTest::keyClick(&v.w, Qt::Key_Q);
            typed.insert(at, 'q');
        }
        CheckTextAndLines(v, typed);
        for (int i = 0; i < 5000; ++i) v.w.Undo();
        CheckTextAndLines(v, removed);
        v.w.Undo();
        CheckTextAndLines(v, text);
        QCOMPARE(v.w.CanUndo(), edited);  // the typing before it
    }

    // Large insertions, kept as they came rather than copied: a paste of another program's
    // text of 9 MiB, typing inside it, a deletion of most of it, a Replace All over it, each
    // undone and redone, give the text and its lines exactly as they were at every step.
    void largeInsertionsUndo_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << kUtf8;
        QTest::newRow("code page") << kCodePage;
    }
    void largeInsertionsUndo() {
        QFETCH(int, encoding);
        const QByteArray big = MixedText(qsizetype{9} << 20, encoding == kUtf8);
        View v("head\r\ntail", encoding);
        QGuiApplication::clipboard()->setText(
            TextRules::ForDisplay(big, static_cast<Encoding>(encoding)));
        std::vector<QByteArray> states = {v.Text()};
        const auto step = [&](const std::function<void()>& edit, const QByteArray& expected) {
            edit();
            states.push_back(expected);
            CheckTextAndLines(v, expected);
        };
        step([&] { v.w.SetSelection(6, 6), v.w.Paste(); },
             QByteArray(states.back()).insert(6, big));
        const qsizetype inside = 6 + big.indexOf("\r\n", big.size() / 2) + 2;
        step([&] { v.w.SetSelection(inside, inside), QTest::keyClicks(&v.w, "typed"); },
             QByteArray(states.back()).insert(inside, "typed"));
        const qsizetype from = 6 + big.indexOf("\r\n", big.size() / 3) + 2;
        const qsizetype to = 6 + 5 + big.lastIndexOf("\r\n");  // "typed" before it
        step([&] { v.w.SetSelection(from, to), QTest::keyClick(&v.w, Qt::Key_Delete); },
             QByteArray(states.back()).remove(from, to - from));
        step([&] { v.w.ReplaceAll("a", "[A]", true, false); },
             QByteArray(states.back()).replace("a", "[A]"));
        for (auto s = states.rbegin() + 1; s != states.rend(); ++s) {
            v.w.Undo();
            CheckTextAndLines(v, *s);
        }
        for (size_t i = 1; i < states.size(); ++i) {
            v.w.Redo();
            CheckTextAndLines(v, states[i]);
        }
        v.w.Undo();
        v.w.Undo();
        CheckTextAndLines(v, states[states.size() - 3]);
    }

    // A few MiB of every kind of character, copied and pasted into a new document, come back
    // byte for byte, from the whole text and from a part of it in pieces.
    void aLargeTextRoundTrips_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << kUtf8;
        QTest::newRow("code page") << kCodePage;
    }
    void aLargeTextRoundTrips() {
        QFETCH(int, encoding);
        const QByteArray text = MixedText(qsizetype{3} << 20, encoding == kUtf8);
        View v(text, encoding);
        v.w.SelectAll();
        v.w.Copy();
        View whole("", encoding);
        whole.w.Paste();
        QVERIFY(whole.Text() == text);
        // Edited at both ends, so that the part copied spans three pieces.
        v.w.SetSelection(0, 0);
        v.w.ReplaceSelection("<");
        v.w.SetSelection(v.w.Buffer().Size(), v.w.Buffer().Size());
        v.w.ReplaceSelection(">");
        const qsizetype from = text.indexOf("\r\n") + 3;  // after the first break, "<" before it
        v.w.SetSelection(from, v.w.Buffer().Size());
        v.w.Copy();
        View part("", encoding);
        part.w.Paste();
        QVERIFY(part.Text() == text.mid(from - 1) + '>');
    }
};

QUILLET_TEST_MAIN(TestTextEditClipboard)
#include "test_textedit_clipboard.moc"
