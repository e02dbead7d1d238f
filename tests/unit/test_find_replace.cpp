// Find and Replace on the real main window: the dialogs are real windows, filled by typing
// into their boxes and driven by clicks on their buttons.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// Drives the Find and Replace dialogs of a main window through typed keys and mouse clicks, then
// checks the selection, the text, the modified flag, the Undo item, the beeps and the message
// boxes. A test normally runs Load, then FillFind or FillReplace, then Press or PressAndCheck, and
// compares the editor afterwards. The window and the scripted seam are made anew by init and
// dropped by cleanup, while DocModified is a global that outlives them and has to be reset. A
// message box must be announced to the seam before the click that raises it, because the click
// runs the search before it returns.
QString Finished(const QString& findText) {
    return QStringLiteral("Finished searching the document for: '") + findText +
           QStringLiteral("'.");
}

// Looks a child up by object name and widget type. Gives nullptr both when the dialog has no
// window and when it has no such child, so a caller can also use it to ask whether a dialog has a
// given box.
template <class T>
T* Part(const TFindDialog& dialog, const char* name) {
    QWidget* window = dialog.Handle();
    return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

// ASCII by its keys; any other character as one key press carrying it, as a keyboard layout
// gives Greek or accented letters.
void TypeCharacters(QWidget* box, const QString& text) {
    // Goes by UTF-16 unit, so a character outside the Basic Multilingual Plane would arrive as two
    // key presses, one for each surrogate.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            continue;
        }
        // The line edit inserts the text the event carries, so the key code need not name a real
        // key.
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Space toggles a check box, so it is pressed only when the state differs from the one wanted. The
// box must exist, since it is dereferenced at once.
void SetBox(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

}  // namespace

class FindReplaceTest : public QObject {
    Q_OBJECT

  private:
    // One directory serves the whole run of the class, unlike the forms and the seam, so what one
    // test stores there is still present for the next.
    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    std::unique_ptr<ScriptedSeam> seam_;
    // Valid between init and cleanup only, when forms_ holds the window.
    TMainForm* w() { return forms_->main.get(); }
    TRichEdit* editor() { return w()->RichEdit; }

    // The tests look at focus and at the active window, which mean nothing until the window system
    // has activated the window. Returns false if that does not happen in time.
    bool ShowWindow() {
        w()->show();
        w()->activateWindow();
        return QTest::qWaitForWindowActive(w());
    }

    // A document as Open leaves it, with the selection given.
    void Load(const QByteArray& text, int selStart = 0, int selLength = 0) {
        editor()->SetText(text);
        editor()->SetSelStart(selStart);
        editor()->SetSelLength(selLength);
        // Cleared last, so that nothing the calls above do to the flag counts as an edit by the
        // test.
        DocModified = 0;
    }

    // Opens the dialog from its menu item and fills its boxes by typing, as the user does.
    void Fill(TFindDialog& dialog, QAction* item, const QString& find, bool wholeWord = false,
              bool matchCase = false, const QString& replace = QString()) {
        // The item is triggered before the boxes are looked up, because Part finds nothing while
        // the dialog has no window. A check that fails in this helper marks the test as failed but
        // returns from the helper alone; the caller goes on with its next line.
        item->trigger();
        auto* findBox = Part<QLineEdit>(dialog, "FindTextBox");
        QVERIFY(findBox && findBox->isVisible());
        // A dialog counts as active as soon as its owner is; wait for it to be active itself.
        QTRY_VERIFY(QApplication::activeWindow() == dialog.Handle());
        // A dialog keeps its text between openings, so without this the typed characters would be
        // added to the old ones.
        findBox->clear();
        TypeCharacters(findBox, find);
        // The Find dialog has no replace box and skips this. The text goes through keyClicks, not
        // TypeCharacters, so it should be plain ASCII.
        if (auto* replaceBox = Part<QLineEdit>(dialog, "ReplaceTextBox")) {
            replaceBox->clear();
            QTest::keyClicks(replaceBox, replace);
        }
        // Both boxes are set whether true or false is asked for, so a state left by an earlier
        // opening cannot leak into this search.
        SetBox(Part<QCheckBox>(dialog, "WholeWordBox"), wholeWord);
        SetBox(Part<QCheckBox>(dialog, "MatchCaseBox"), matchCase);
    }

    void FillFind(const QString& find, bool wholeWord = false, bool matchCase = false) {
        Fill(w()->FindDialog, w()->Find1, find, wholeWord, matchCase);
    }
    // Takes the replace text second, while Fill takes it last, where a search without one can
    // leave it out.
    void FillReplace(const QString& find, const QString& replace, bool wholeWord = false,
                     bool matchCase = false) {
        Fill(w()->ReplaceDialog, w()->Replace1, find, wholeWord, matchCase, replace);
    }

    // A click on a disabled button would do nothing, and a later comparison would fail for no
    // visible reason; the check here names the button instead.
    void Press(const TFindDialog& dialog, const char* button) {
        auto* b = Part<QPushButton>(dialog, button);
        QVERIFY2(b && b->isEnabled(), button);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Joins start and length into one string, so that a caret at 5 reads "5,0" and a failed
    // comparison shows both numbers.
    QString Selection() {
        return QStringLiteral("%1,%2").arg(editor()->SelStart()).arg(editor()->SelLength());
    }

    // Presses the button once for each expected outcome: "START,LENGTH" for the selection
    // after a match, "message" for the message box, after which nothing has changed.
    void PressAndCheck(const TFindDialog& dialog, const char* button, const QStringList& outcomes) {
        for (const QString& outcome : outcomes) {
            // Taken before the press, since a message must leave both the selection and the text
            // as they were. The selection left by one press is the starting point of the next.
            const QString before = Selection();
            const QByteArray text = editor()->Text();
            if (outcome == QLatin1String("message")) {
                // Quotes whatever the find box holds at this moment, so the same code serves
                // either dialog.
                seam_->ExpectMessageBox(Finished(Part<QLineEdit>(dialog, "FindTextBox")->text()),
                                        QStringLiteral("Finished Searching"),
                                        MB_OK | MB_ICONINFORMATION, IDOK);
            }
            Press(dialog, button);
            if (outcome == QLatin1String("message")) {
                QCOMPARE(Selection(), before);
                QCOMPARE(editor()->Text(), text);
            } else {
                QCOMPARE(Selection(), outcome);
                // The editor takes the focus, in the window that becomes the active one.
                QTRY_VERIFY(editor()->hasFocus());
                QVERIFY(QApplication::activeWindow() == w());
            }
            // Checked after every press, so an announced message that did not come is reported at
            // its own press and not at the end of the test.
            QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        }
    }

    // Find Next pressed once for each outcome of the row (findNext_data's columns).
    void FindNextOfTheRow() {
        // findNextInUtf8_data declares the same columns, so both tests can share this body; a
        // column added to one table and fetched here is needed in the other too.
        QFETCH(QByteArray, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, find);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, outcomes);
        Load(text, selStart, selLength);
        FillFind(find, wholeWord, matchCase);
        PressAndCheck(w()->FindDialog, "FindNextButton", outcomes);
        // Searching moves the selection but is no edit: the document stays unmodified and there is
        // nothing to undo.
        QCOMPARE(DocModified, 0);
        QVERIFY(!w()->UndoMenu->isEnabled());
    }

  private slots:
    void init() {
        // Set before the forms are built, so that whatever they look up under the user's
        // configuration directory comes from the temporary one.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        DocModified = 0;
        forms_ = std::make_unique<QuilletForms>();
        seam_.reset();  // one seam at a time: the old one uninstalls itself
        // make_unique runs before the assignment destroys the old value, so without the reset
        // above two seams would overlap whenever seam_ was still set.
        seam_ = std::make_unique<ScriptedSeam>();
        QVERIFY(ShowWindow());
    }
    void cleanup() {
        // The outcome is read before the seam is destroyed, and it is checked last, because a
        // failing QVERIFY2 returns at once and would skip the resets. This also covers tests that
        // announce a message and do not ask Done themselves.
        const bool done = seam_->Done();
        const QString report = seam_->Report();
        forms_.reset();
        seam_.reset();
        QVERIFY2(done, qPrintable(report));
    }

    void findNext_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("outcomes");

        using L = QStringList;
        // With nothing selected the caret does not matter: from 5 the match at 8 would be nearer,
        // yet the one at 0 is expected.
        QTest::newRow("caret in the middle searches from the start")
            << QByteArray("one two one") << 5 << 0 << "one" << false << false << L{"0,3"};
        // A selection makes the search begin at its end: from 3 it finds 8, and from 11 nothing is
        // left.
        QTest::newRow("the selected text is skipped")
            << QByteArray("one two one") << 0 << 3 << "one" << false << false
            << L{"8,3", "message"};
        // After 0,2 the search goes on at 2, where a single "a" remains, so the match at 1 is
        // passed over.
        QTest::newRow("overlapping matches are skipped")
            << QByteArray("aaa") << 0 << 0 << "aa" << false << false << L{"0,2", "message"};
        // The message leaves 4,1 selected, so the next press again starts at 5 and ends in the
        // same message; the search does not wrap around.
        QTest::newRow("the message after the last match, repeated")
            << QByteArray("x y x") << 0 << 0 << "x" << false << false
            << L{"0,1", "4,1", "message", "message"};
        QTest::newRow("part of a word") << QByteArray("cat concat cat") << 0 << 0 << "cat" << false
                                        << false << L{"0,3", "7,3", "11,3", "message"};
        // The "cat" at 7 follows an "n" and is refused; in the row above it counts.
        QTest::newRow("whole word") << QByteArray("cat concat cat") << 0 << 0 << "cat" << true
                                    << false << L{"0,3", "11,3", "message"};
        QTest::newRow("any case") << QByteArray("Cat cat") << 0 << 0 << "cat" << false << false
                                  << L{"0,3", "4,3", "message"};
        QTest::newRow("match case")
            << QByteArray("Cat cat") << 0 << 0 << "cat" << false << true << L{"4,3", "message"};
        // The line break takes two positions, CR and LF, so the second "ab" is at 4.
        QTest::newRow("after a line break") << QByteArray("ab\r\nab") << 0 << 0 << "ab" << false
                                            << false << L{"0,2", "4,2", "message"};
        // The text does hold "abc", at 0, but the selection 1,1 makes the search begin at 2, and
        // it does not come back to the start.
        QTest::newRow("nowhere") << QByteArray("abc") << 1 << 1 << "abc" << false << false
                                 << L{"message"};
    }

    void findNext() { FindNextOfTheRow(); }

    // Without Match case a UTF-8 document's letters fold across Unicode.
    void findNextInUtf8_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("outcomes");

        using L = QStringList;
        // Two words of five letters, the first with a capital sigma, the second with a small one.
        // Positions count bytes: a letter takes two, so a word is 10 long and the second begins at
        // 11, after the space.
        const QByteArray greek(
            "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1");
        QTest::newRow("Greek, any case") << greek << 0 << 0 << QString::fromUtf8("ΣΟΦΊΑ") << false
                                         << false << L{"0,10", "11,10", "message"};
        QTest::newRow("Greek, match case") << greek << 0 << 0 << QString::fromUtf8("σοφία") << false
                                           << true << L{"11,10", "message"};
        // Two bytes, one byte and two bytes make a word of 5; the second word begins at 6.
        QTest::newRow("e acute in either case")
            << QByteArray("\xC3\x89t\xC3\xA9 \xC3\xA9T\xC3\x89") << 0 << 0
            << QString::fromUtf8("été") << false << false << L{"0,5", "6,5", "message"};
        // The literal is split because "be" would otherwise be read as more hex digits of the
        // escape before it. The "ber" at 2 follows a letter of two bytes, so it is no whole word,
        // and the match is the one at 6.
        QTest::newRow("whole word next to u diaeresis")
            << QByteArray(
                   "\xC3\xBC"
                   "ber ber")
            << 0 << 0 << "BER" << true << false << L{"6,3", "message"};
        // The Kelvin sign folds to k: the match takes its three bytes, not the find text's one.
        QTest::newRow("k finds the Kelvin sign") << QByteArray("o\xE2\x84\xAA ok") << 0 << 0 << "K"
                                                 << false << false << L{"1,3", "6,1", "message"};
    }
    void findNextInUtf8() {
        // Comes before the row is loaded, so that its bytes are taken as UTF-8 from the start.
        editor()->SetEncoding(TextEncoding::Encoding::Utf8);
        FindNextOfTheRow();
    }

    // Once the selection is cleared, the search starts at the beginning again.
    void afterClearingTheSelectionFromTheStart() {
        Load("x y x");
        FillFind(QStringLiteral("x"));
        PressAndCheck(w()->FindDialog, "FindNextButton", {"0,1", "4,1", "message"});
        // The message left 4,1 selected. Moving the caret to 5 empties the selection, and the same
        // press that gave the message now finds 0,1.
        editor()->SetSelStart(5);
        PressAndCheck(w()->FindDialog, "FindNextButton", {"0,1"});
    }

    // The sentence is written out here instead of being built by Finished, so a mistake in that
    // helper would show. cleanup checks that the box really came.
    void theMessageQuotesTheFindText() {
        Load("text");
        FillFind(QStringLiteral("abc"));
        seam_->ExpectMessageBox(QStringLiteral("Finished searching the document for: 'abc'."),
                                QStringLiteral("Finished Searching"), MB_OK | MB_ICONINFORMATION,
                                IDOK);
        Press(w()->FindDialog, "FindNextButton");
    }

    // Each dialog keeps its own texts and boxes; Find Next in the Replace dialog quotes its own.
    void eachDialogKeepsItsOwnTexts() {
        Load("abc");
        FillFind(QStringLiteral("abc"), true, false);
        FillReplace(QStringLiteral("xyz"), QStringLiteral("r"), false, true);
        seam_->ExpectMessageBox(Finished(QStringLiteral("xyz")),
                                QStringLiteral("Finished Searching"), MB_OK | MB_ICONINFORMATION,
                                IDOK);
        Press(w()->ReplaceDialog, "FindNextButton");
        QVERIFY2(seam_->Done(), qPrintable(seam_->Report()));
        // The Find dialog stayed open while the other was filled and used, and it still searches
        // for its own "abc".
        PressAndCheck(w()->FindDialog, "FindNextButton", {"0,3"});

        Press(w()->FindDialog, "CancelButton");
        Press(w()->ReplaceDialog, "CancelButton");
        QVERIFY(!w()->FindDialog.Handle()->isVisible());
        // Reopened by the menu items alone, since Fill would overwrite the very texts and boxes
        // being checked.
        w()->Find1->trigger();
        w()->Replace1->trigger();
        QCOMPARE(Part<QLineEdit>(w()->FindDialog, "FindTextBox")->text(), QStringLiteral("abc"));
        QVERIFY(Part<QCheckBox>(w()->FindDialog, "WholeWordBox")->isChecked());
        QVERIFY(!Part<QCheckBox>(w()->FindDialog, "MatchCaseBox")->isChecked());
        QCOMPARE(Part<QLineEdit>(w()->ReplaceDialog, "FindTextBox")->text(), QStringLiteral("xyz"));
        QCOMPARE(Part<QLineEdit>(w()->ReplaceDialog, "ReplaceTextBox")->text(),
                 QStringLiteral("r"));
        QVERIFY(!Part<QCheckBox>(w()->ReplaceDialog, "WholeWordBox")->isChecked());
        QVERIFY(Part<QCheckBox>(w()->ReplaceDialog, "MatchCaseBox")->isChecked());
    }

    // The dialog's Options follow its boxes and the button pressed.
    void optionsFollowTheBoxesAndTheButton() {
        Load("abc abc");
        unsigned seen = 0;
        // Takes the place of the window's own handler, so the presses replace nothing and just
        // record the options as they stand during the call. It holds a local by reference and must
        // not be called after this test returns.
        w()->ReplaceDialog.OnReplace = [&] { seen = w()->ReplaceDialog.Options; };
        FillReplace(QStringLiteral("abc"), QStringLiteral("x"), true, false);
        Press(w()->ReplaceDialog, "ReplaceAllButton");
        // Masked to the five flags of interest, so other bits in Options do not matter.
        QCOMPARE(seen & (frReplace | frReplaceAll | frFindNext | frWholeWord | frMatchCase),
                 unsigned{frReplaceAll | frWholeWord});
        SetBox(Part<QCheckBox>(w()->ReplaceDialog, "WholeWordBox"), false);
        SetBox(Part<QCheckBox>(w()->ReplaceDialog, "MatchCaseBox"), true);
        Press(w()->ReplaceDialog, "ReplaceButton");
        // The flags of the first press, frReplaceAll and frWholeWord, must be gone: they are
        // worked out afresh, not added up.
        QCOMPARE(seen & (frReplace | frReplaceAll | frFindNext | frWholeWord | frMatchCase),
                 unsigned{frReplace | frMatchCase});
    }

    // The find box holds one line of at most 255 characters, and the searching buttons need
    // something to search for.
    void theFindBox() {
        FillFind(QString());
        auto* box = Part<QLineEdit>(w()->FindDialog, "FindTextBox");
        QVERIFY(!Part<QPushButton>(w()->FindDialog, "FindNextButton")->isEnabled());
        QTest::keyClicks(box, QString(300, u'a'));
        QCOMPARE(box->text(), QString(255, u'a'));
        QVERIFY(Part<QPushButton>(w()->FindDialog, "FindNextButton")->isEnabled());
        // Set directly, because typed characters would not bring a line break into the box; what
        // follows the break is dropped.
        box->setText(QStringLiteral("first\nsecond"));
        QCOMPARE(box->text(), QStringLiteral("first"));
        QVERIFY(!Part<QWidget>(w()->FindDialog, "ReplaceTextBox"));
        // A replace text alone does not enable the buttons; the find text decides.
        FillReplace(QString(), QStringLiteral("x"));
        QVERIFY(!Part<QPushButton>(w()->ReplaceDialog, "ReplaceButton")->isEnabled());
        QVERIFY(!Part<QPushButton>(w()->ReplaceDialog, "ReplaceAllButton")->isEnabled());
    }

    // The result, the selection and the ending describe the state after the last press. A press
    // replaces the selection if it matches and then selects the next match; if it does not match,
    // the press just moves on.
    void replace_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("ending");  // "", "message" or "beep"

        QTest::newRow("a selected match")
            << QByteArray("one two one") << 0 << 3 << "one"
            << "1" << false << false << 1 << QByteArray("1 two one") << "6,3"
            << "";
        // Nothing was selected, so the first press changes no text and selects the match at 0, not
        // the one after the caret.
        QTest::newRow("no selection selects the first match")
            << QByteArray("one two one") << 5 << 0 << "one"
            << "1" << false << false << 1 << QByteArray("one two one") << "0,3"
            << "";
        QTest::newRow("no selection, pressed twice")
            << QByteArray("one two one") << 5 << 0 << "one"
            << "1" << false << false << 2 << QByteArray("1 two one") << "6,3"
            << "";
        // The first press leaves "1 two one" with 6,3 selected. The second replaces that, finds no
        // more and gives the message, with the caret at 7 behind the new text.
        QTest::newRow("the last match, then the message")
            << QByteArray("one two one") << 0 << 3 << "one"
            << "1" << false << false << 2 << QByteArray("1 two 1") << "7,0"
            << "message";
        QTest::newRow("a selection that differs in case, match case")
            << QByteArray("One one") << 0 << 3 << "one"
            << "1" << false << true << 1 << QByteArray("One one") << "4,3"
            << "";
        QTest::newRow("a selection that differs in case")
            << QByteArray("One one") << 0 << 3 << "one"
            << "1" << false << false << 1 << QByteArray("1 one") << "2,3"
            << "";
        // The selected "cat" ends "concat" and is no whole word, so it stays, and the one at 7 is
        // selected.
        QTest::newRow("part of a word selected, whole word")
            << QByteArray("concat cat") << 3 << 3 << "cat"
            << "dog" << true << false << 1 << QByteArray("concat cat") << "7,3"
            << "";
        // Nothing replaced and nothing found gives a beep, not the message, and the selection
        // stays.
        QTest::newRow("nothing to replace")
            << QByteArray("abc") << 1 << 1 << "x"
            << "y" << false << false << 1 << QByteArray("abc") << "1,1"
            << "beep";
        QTest::newRow("matches only before the selection")
            << QByteArray("one two") << 4 << 3 << "one"
            << "1" << false << false << 1 << QByteArray("one two") << "4,3"
            << "beep";
        // The presses select 0,1, then give "ba a" with 3,1 selected, then "ba ba" with the
        // message. The search goes on behind the inserted text, so the "a" in "ba" is not found
        // again.
        QTest::newRow("a replace text that holds the find text")
            << QByteArray("a a") << 0 << 0 << "a"
            << "ba" << false << false << 3 << QByteArray("ba ba") << "5,0"
            << "message";
    }

    void replace() {
        QFETCH(QByteArray, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(int, presses);
        QFETCH(QByteArray, result);
        QFETCH(QString, selection);
        QFETCH(QString, ending);
        Load(text, selStart, selLength);
        FillReplace(find, replacement, wholeWord, matchCase);
        for (int i = 0; i < presses; ++i) {
            // Announced for the last press alone, so the message belongs to that press and to no
            // earlier one.
            if (i == presses - 1 && ending == QLatin1String("message")) {
                seam_->ExpectMessageBox(Finished(find), QStringLiteral("Finished Searching"),
                                        MB_OK | MB_ICONINFORMATION, IDOK);
            }
            Press(w()->ReplaceDialog, "ReplaceButton");
        }
        QCOMPARE(editor()->Text(), result);
        QCOMPARE(Selection(), selection);
        QCOMPARE(seam_->Beeps(), ending == QLatin1String("beep") ? 1 : 0);
        // The flag and the Undo item follow from whether the text differs, so a row that replaced
        // a text by itself would not fit this check.
        const bool changed = result != text;
        QCOMPARE(DocModified, changed ? 1 : 0);
        QCOMPARE(w()->UndoMenu->isEnabled(), changed);
    }

    // Each replacement is a change of its own, which Undo reverts.
    void replacementsAreUndoneOneByOne() {
        Load("one one");
        FillReplace(QStringLiteral("one"), QStringLiteral("1"));
        Press(w()->ReplaceDialog, "ReplaceButton");  // selects the first
        Press(w()->ReplaceDialog, "ReplaceButton");
        // The third press replaces the second "one" and finds no more, which brings the message.
        seam_->ExpectMessageBox(Finished(QStringLiteral("one")),
                                QStringLiteral("Finished Searching"), MB_OK | MB_ICONINFORMATION,
                                IDOK);
        Press(w()->ReplaceDialog, "ReplaceButton");
        QCOMPARE(editor()->Text(), QByteArray("1 1"));
        w()->UndoMenu->trigger();
        QCOMPARE(editor()->Text(), QByteArray("1 one"));
        QVERIFY(w()->UndoMenu->isEnabled());
        w()->UndoMenu->trigger();
        QCOMPARE(editor()->Text(), QByteArray("one one"));
        QVERIFY(!w()->UndoMenu->isEnabled());
    }

    // The rows leave the selection out, since the test puts the caret at the end for all of them.
    void replaceAll_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QByteArray>("result");

        QTest::newRow("no match") << QByteArray("one two") << "three"
                                  << "3" << false << false << QByteArray("one two");
        QTest::newRow("one match") << QByteArray("one two") << "two"
                                   << "2" << false << false << QByteArray("one 2");
        QTest::newRow("many matches") << QByteArray("a-a\r\na a") << "a"
                                      << "b" << false << false << QByteArray("b-b\r\nb b");
        QTest::newRow("whole word") << QByteArray("cat concat cat") << "cat"
                                    << "dog" << true << false << QByteArray("dog concat dog");
        QTest::newRow("match case") << QByteArray("Cat cat CAT") << "cat"
                                    << "dog" << false << true << QByteArray("Cat dog CAT");
        QTest::newRow("any case") << QByteArray("Cat cat CAT") << "cat"
                                  << "dog" << false << false << QByteArray("dog dog dog");
        // The inserted text is not searched again: three matches give three replacements, although
        // each new text holds two more.
        QTest::newRow("a replace text that holds the find text")
            << QByteArray("a a a") << "a"
            << "aa" << false << false << QByteArray("aa aa aa");
    }

    // Replace All from the start to the end whatever the selection, undone by one Undo.
    void replaceAll() {
        QFETCH(QByteArray, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(QByteArray, result);
        Load(text, static_cast<int>(text.size()), 0);  // the caret at the end
        FillReplace(find, replacement, wholeWord, matchCase);
        Press(w()->ReplaceDialog, "ReplaceAllButton");
        QCOMPARE(editor()->Text(), result);
        const bool changed = result != text;
        QCOMPARE(seam_->Beeps(), changed ? 0 : 1);
        QCOMPARE(DocModified, changed ? 1 : 0);
        QCOMPARE(w()->UndoMenu->isEnabled(), changed);
        if (!changed) return;
        // The keystroke goes to whichever widget has the focus, so the editor must have it before
        // Ctrl+Z is sent.
        editor()->SetFocus();
        QTRY_VERIFY(editor()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor()->Text(), text);
        // A second step left on the undo list would keep the item enabled, so this shows that all
        // the replacements were one change.
        QVERIFY(!w()->UndoMenu->isEnabled());
    }

    void positions_data() {
        QTest::addColumn<bool>("toolBar");
        QTest::addColumn<QPoint>("find");
        QTest::addColumn<QPoint>("replace");
        // The Replace point lies 50 to the right of and 50 below the Find point, and a visible
        // toolbar moves both down by 29.
        QTest::newRow("with the toolbar") << true << QPoint(100, 129) << QPoint(150, 179);
        QTest::newRow("without the toolbar") << false << QPoint(100, 100) << QPoint(150, 150);
    }

    // The point is taken as a screen point: the dialogs do not follow the main window.
    void positions() {
        QFETCH(bool, toolBar);
        QFETCH(QPoint, find);
        QFETCH(QPoint, replace);
        // The expected points hold no trace of 300,200; a dialog placed relative to the window
        // would miss them.
        w()->move(300, 200);
        w()->ToolBar->setVisible(toolBar);
        QApplication::processEvents();  // the window lays out its bars
        w()->Find1->trigger();
        w()->Replace1->trigger();
        QCOMPARE(w()->FindDialog.Position(), find);
        QCOMPARE(w()->FindDialog.Handle()->pos(), find);
        QCOMPARE(w()->ReplaceDialog.Position(), replace);
        QCOMPARE(w()->ReplaceDialog.Handle()->pos(), replace);
    }

    // An open dialog stays where the user moved it, unless the point changes; a closed one
    // remembers where it was and opens at the point.
    void anOpenDialogMovesOnlyForANewPoint() {
        w()->Find1->trigger();
        QWidget* dialog = w()->FindDialog.Handle();
        QCOMPARE(dialog->pos(), QPoint(100, 129));
        dialog->move(400, 300);
        w()->Find1->trigger();
        QCOMPARE(dialog->pos(), QPoint(400, 300));
        QVERIFY(dialog->isVisible());
        // Hiding the toolbar changes the point from 100,129 to 100,100, which is what makes the
        // open dialog move on the next trigger.
        w()->ToolBar->setVisible(false);
        QApplication::processEvents();
        w()->Find1->trigger();
        QCOMPARE(dialog->pos(), QPoint(100, 100));
        dialog->move(420, 320);
        Press(w()->FindDialog, "CancelButton");
        QVERIFY(!dialog->isVisible());
        QCOMPARE(w()->FindDialog.Position(), QPoint(420, 320));
        // The point is still 100,100, as at the last opening, but a closed dialog goes there all
        // the same and not to the remembered 420,320.
        w()->Find1->trigger();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->pos(), QPoint(100, 100));
    }

    // Enter in a box presses Find Next; Esc closes the dialog.
    void enterFindsAndEscCloses() {
        Load("a b a");
        FillReplace(QStringLiteral("a"), QStringLiteral("c"));
        QTest::keyClick(Part<QLineEdit>(w()->ReplaceDialog, "ReplaceTextBox"), Qt::Key_Return);
        // The first "a" is selected and the text is unchanged, so Return in the replace box
        // searched and did not replace.
        QCOMPARE(Selection(), QStringLiteral("0,1"));
        QCOMPARE(editor()->Text(), QByteArray("a b a"));
        // A match hands the activation to the main window, so the dialog must be active again for
        // Esc to reach it.
        w()->ReplaceDialog.Handle()->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == w()->ReplaceDialog.Handle());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w()->ReplaceDialog.Handle()->isVisible());
    }

    // Ctrl+F in the editor opens the Find dialog; the letter types nothing.
    void ctrlFOpensFind() {
        editor()->SetFocus();
        QTRY_VERIFY(editor()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w()->FindDialog.Handle() && w()->FindDialog.Handle()->isVisible());
        // The document starts empty, so a letter that slipped through would be its whole text.
        QCOMPARE(editor()->Text(), QByteArray());
    }
};

// The class is declared in a .cpp file, so its moc code has to be included below; without it the
// Q_OBJECT members would be undefined when linking.
QUILLET_TEST_MAIN(FindReplaceTest)
#include "test_find_replace.moc"
