// The editor control's edit hook: every change of the text is reported as a replacement at a
// position, so that replaying the reports on the old text gives the new text. Loads are not
// changes and report nothing.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/editor/RichEdit.h"
#include "tests/support/TestMain.h"

namespace {

// One call of the hook as it came. The position counts in the text as the reports before it left
// it, so a list of these means something only in its own order.
struct Reported {
    qsizetype position;
    qsizetype removedLength;
    QByteArray inserted;
};

using Operation = std::function<void(TRichEdit&)>;

// Keys are sent to the focus proxy, the widget that takes the control's keyboard input, and not to
// the control itself.
void Key(TRichEdit& e, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(e.focusProxy(), key, mods);
}

// The start goes first because setting it drops the selection; a length set before it would be
// lost.
void Select(TRichEdit& e, int start, int length) {
    e.SetSelStart(start);
    e.SetSelLength(length);
}

// Works on its own copy and applies the reports in order. Typing "xyz" at 4 replays as insertions
// at 4, 5 and 6; with the positions taken in the old text the letters would come out reversed.
QByteArray Replay(QByteArray text, const std::vector<Reported>& edits) {
    for (const Reported& r : edits) text.replace(r.position, r.removedLength, r.inserted);
    return text;
}

}  // namespace

// Lets a std::function be stored in a test data column and fetched again by type. It has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestRichEditEdits : public QObject {
    Q_OBJECT

  private slots:
    void replayingTheReportedEditsGivesTheNewText_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("reports");  // how many edits the operation reports

        QTest::newRow("typing") << QByteArray("ab\r\ncd") << Operation([](TRichEdit& e) {
            e.SetSelStart(4);
            QTest::keyClicks(e.focusProxy(), QStringLiteral("xyz"));
        }) << 3;
        QTest::newRow("Enter") << QByteArray("abcd") << Operation([](TRichEdit& e) {
            e.SetSelStart(2);
            Key(e, Qt::Key_Return);
        }) << 1;
        // The first Backspace takes CR and LF together as one edit, the second takes the "b",
        // which leaves "acd".
        QTest::newRow("Backspace over a break")
            << QByteArray("ab\r\ncd") << Operation([](TRichEdit& e) {
                   e.SetSelStart(4);
                   Key(e, Qt::Key_Backspace);
                   Key(e, Qt::Key_Backspace);
               })
            << 2;
        QTest::newRow("Delete a selection") << QByteArray("one two") << Operation([](TRichEdit& e) {
            Select(e, 1, 4);
            Key(e, Qt::Key_Delete);
        }) << 1;
        // Bytes 2 to 5 are "e", the break and "t". Their removal and the insertion must come as
        // one report, and the clipboard mixes LF and CR LF, so the replay fits only if the report
        // carries the breaks as the text stores them.
        QTest::newRow("paste over a selection")
            << QByteArray("one\r\ntwo") << Operation([](TRichEdit& e) {
                   QGuiApplication::clipboard()->setText(QStringLiteral("A\nB\r\nC"));
                   Select(e, 2, 4);
                   e.PasteFromClipboard();
               })
            << 1;
        QTest::newRow("cut") << QByteArray("one two") << Operation([](TRichEdit& e) {
            Select(e, 0, 4);
            e.CutToClipboard();
        }) << 1;
        QTest::newRow("SetSelText") << QByteArray("one two") << Operation([](TRichEdit& e) {
            Select(e, 4, 3);
            e.SetSelText(QStringLiteral("2\n3"));
        }) << 1;
        // Five matches make one report. The first and last bytes are both matches, so that report
        // has to span the whole text.
        QTest::newRow("Replace All") << QByteArray("o\r\nno o, oo") << Operation([](TRichEdit& e) {
            e.ReplaceAll(QStringLiteral("o"), QStringLiteral("0\n"), 0);
        }) << 1;
        // Two reports for the keys and one for the undo, which is reported as an edit of its own.
        QTest::newRow("Undo of typing") << QByteArray("abc") << Operation([](TRichEdit& e) {
            e.SetSelStart(1);
            QTest::keyClicks(e.focusProxy(), QStringLiteral("xy"));
            e.Undo();
        }) << 3;
        QTest::newRow("Undo of Replace All") << QByteArray("a-a-a") << Operation([](TRichEdit& e) {
            e.ReplaceAll(QStringLiteral("a"), QStringLiteral("bb"), 0);
            e.Undo();
        }) << 2;
        // Delete, undo and redo report once each; the redo comes through its shortcut.
        QTest::newRow("Redo") << QByteArray("one two") << Operation([](TRichEdit& e) {
            Select(e, 0, 3);
            Key(e, Qt::Key_Delete);
            e.Undo();
            Key(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }) << 3;
    }

    void replayingTheReportedEditsGivesTheNewText() {
        QFETCH(QByteArray, before);
        QFETCH(Operation, operation);
        QFETCH(int, reports);
        TRichEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.SetText(before);
        edit.SetFocus();
        std::vector<Reported> edits;
        int changes = 0;
        // The hooks are set after the load, so only the operation is counted. The comparison holds
        // only if every earlier report was followed by exactly one OnChange before the next one
        // arrives.
        edit.OnEdit = [&](qsizetype position, qsizetype removedLength, const QByteArray& inserted) {
            // Each report comes before the change it belongs to is announced.
            QCOMPARE(changes, static_cast<int>(edits.size()));
            edits.push_back({position, removedLength, inserted});
        };
        edit.OnChange = [&] { ++changes; };
        // Replay starts from the text as the editor holds it, read back after the load, and not
        // from the row's bytes.
        const QByteArray old = edit.Text();
        operation(edit);
        QCOMPARE(static_cast<int>(edits.size()), reports);
        QCOMPARE(Replay(old, edits), edit.Text());
    }

    // The text shared for the recovery journal is the text, whatever pieces hold it: as loaded,
    // typed into, a large paste (kept as it came), a large part of it deleted, a Replace All and
    // its undo, a copy pasted back. Taken, it stays as it was while the text changes on.
    void theSharedTextIsTheText_data() {
        QTest::addColumn<Operation>("operation");
        // Types into the middle of whatever the text is by then, so after a large paste the keys
        // land inside the pasted part.
        const Operation typed = [](TRichEdit& e) {
            e.SetSelStart(e.TextLength() / 2);
            QTest::keyClicks(e.focusProxy(), QStringLiteral("typed"));
        };
        const Operation largePaste = [](TRichEdit& e) {
            QString big;
            while (big.size() < (9 << 20)) big += QStringLiteral("a line of the paste\n");
            QGuiApplication::clipboard()->setText(big);
            // Offset 6 lies within the first "two", so the paste splits a loaded line.
            e.SetSelStart(6);
            e.PasteFromClipboard();
        };
        QTest::newRow("as loaded") << Operation([](TRichEdit&) {});
        QTest::newRow("typed into") << typed;
        QTest::newRow("a large paste") << largePaste;
        // The helpers are captured by copy, since the row runs after this function has returned
        // and its locals are gone.
        QTest::newRow("a large paste, typed into, most of it deleted")
            << Operation([=](TRichEdit& e) {
                   largePaste(e);
                   typed(e);
                   // Leaves the first and last 100 bytes; the typed word in the middle goes with
                   // the rest.
                   Select(e, 100, e.TextLength() - 200);
                   Key(e, Qt::Key_Delete);
               });
        QTest::newRow("a large paste, Replace All and its undo") << Operation([=](TRichEdit& e) {
            largePaste(e);
            e.ReplaceAll(QStringLiteral("line"), QStringLiteral("LINE\n"), 0);
            // Typing after the undo makes the check cover a text that was restored and then
            // changed again.
            e.Undo();
            typed(e);
        });
        QTest::newRow("a copy pasted back") << Operation([=](TRichEdit& e) {
            Select(e, 0, e.TextLength());
            e.CopyToClipboard();
            e.SetSelStart(3);
            e.PasteFromClipboard();
            typed(e);
        });
    }
    void theSharedTextIsTheText() {
        QFETCH(Operation, operation);
        QByteArray loaded;
        while (loaded.size() < (1 << 20)) loaded += "one two three\r\n";
        TRichEdit edit;
        edit.SetText(loaded);
        operation(edit);
        const QByteArray text = edit.Text();
        const SharedText shared = edit.TextShared();
        QVERIFY(shared.Joined() == text);
        // Deletes everything, types and undoes twice. What the editor holds afterwards does not
        // matter: only the text taken earlier is compared again.
        Select(edit, 0, edit.TextLength());
        Key(edit, Qt::Key_Delete);
        QTest::keyClicks(edit.focusProxy(), QStringLiteral("new"));
        edit.Undo();
        edit.Undo();
        QVERIFY(shared.Joined() == text);
    }

    void loadsReportNothing() {
        TRichEdit edit;
        edit.SetText("one");
        int reports = 0;
        edit.OnEdit = [&](qsizetype, qsizetype, const QByteArray&) { ++reports; };
        edit.SetText("other\r\ntext");
        edit.Clear();
        QCOMPARE(reports, 0);
        // A key press must still be reported, which shows that the zero above does not come from a
        // dead hook.
        QTest::keyClick(edit.focusProxy(), Qt::Key_X);
        QCOMPARE(reports, 1);
    }

    void backspaceReportsTheBytesItTook() {
        TRichEdit edit;
        edit.SetText("ab\r\ncd");
        std::vector<Reported> edits;
        edit.OnEdit = [&](qsizetype position, qsizetype removedLength, const QByteArray& inserted) {
            edits.push_back({position, removedLength, inserted});
        };
        edit.SetSelStart(4);
        Key(edit, Qt::Key_Backspace);
        QCOMPARE(edits.size(), size_t{1});
        // The position is where the removed bytes began, 2, and not where the caret stood, 4.
        QCOMPARE(edits[0].position, 2);
        QCOMPARE(edits[0].removedLength, 2);  // the whole break
        QCOMPARE(edits[0].inserted, QByteArray());
    }
};

QUILLET_TEST_MAIN(TestRichEditEdits)
#include "test_rich_edit_edits.moc"
