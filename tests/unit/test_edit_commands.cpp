// The Edit menu on the real main window, driven by real key presses and clicks: clipboard
// commands, Undo and its menu item, and the document's modified flag, which every change of
// the text sets as well as every key press that reaches the editor.
#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "forms/main/Stringslib.h"
#include "platform/dialogs/MessageBox.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

// Plays short scripts of user actions against the real main window and compares the text, the Undo
// item and DocModified afterwards. Run turns one "verb:argument" step into a key press, click,
// menu choice or direct call, and both the table in undoAndModified_data and the single tests are
// built from such steps. init gives each row a new window, an empty clipboard and a cleared flag,
// so rows do not depend on each other. Whether a step reaches the editor as a key matters
// throughout, because a key press alone sets the flag.
class EditCommandsTest : public QObject {
    Q_OBJECT

  private:
    // Lives as long as the test object, so the one folder serves every window built here.
    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    TMainForm* w() { return forms_->main.get(); }

    QWidget* FocusedEditor() { return forms_->FocusedEditor(); }

    // Looks the action up by object name and gives null for an unknown one, so callers check the
    // result before use.
    QAction* Action(const QString& name) { return w()->findChild<QAction*>(name); }

    // One step of a script: "type:TEXT" and "key:KEYS" press keys in the editor;
    // "windows-1252:" makes the document Windows-1252 (a new one is UTF-8);
    // "menu:ITEM" chooses a menu item and "button:BUTTON" clicks a toolbar button, so no key
    // reaches the editor; "load:TEXT" puts a document in as Open does; "clip:TEXT" puts text
    // on the clipboard; "select:START,LENGTH" selects as a mouse drag would.
    void Run(QWidget* editor, const QString& step) {
        // Only the first colon separates: "select:1,2" gives the verb select and the argument
        // "1,2", "clip:" gives an empty argument, and later colons stay in the text.
        const qsizetype colon = step.indexOf(u':');
        const QString verb = step.left(colon);
        const QString arg = step.mid(colon + 1);
        if (verb == QLatin1String("type")) {
            QTest::keyClicks(editor, arg);
        } else if (verb == QLatin1String("key")) {
            // Takes the first combination of the sequence, so "Ctrl+Z" becomes the key Z with the
            // Control modifier.
            const QKeyCombination k = QKeySequence(arg)[0];
            QTest::keyClick(editor, k.key(), k.keyboardModifiers());
        } else if (verb == QLatin1String("menu")) {
            QAction* item = Action(arg);
            QVERIFY2(item, qPrintable(arg));
            // A disabled item is passed over without failing the test, as a user could not choose
            // it either.
            if (item->isEnabled()) item->trigger();
        } else if (verb == QLatin1String("button")) {
            QAction* button = Action(arg);
            QVERIFY2(button, qPrintable(arg));
            // The click needs the button that the toolbar made for the action. A hidden button
            // fails the step, since no user could click it.
            QWidget* widget = w()->ToolBar->widgetForAction(button);
            QVERIFY2(widget && widget->isVisible(), qPrintable(arg));
            QTest::mouseClick(widget, Qt::LeftButton);
        } else if (verb == QLatin1String("windows-1252")) {
            w()->RichEdit->SetEncoding(TextEncoding::Encoding::Windows1252);
        } else if (verb == QLatin1String("load")) {
            // The text passes through Latin-1, so a load step can only carry characters up to
            // U+00FF.
            w()->RichEdit->SetText(arg.toLatin1());
            // Comes after SetText, so whatever loading did to the flag, the following steps start
            // from an unmodified document.
            DocModified = 0;
        } else if (verb == QLatin1String("clip")) {
            // Clearing leaves no text on the clipboard at all, which is not the same as offering
            // an empty text.
            if (arg.isEmpty()) {
                QGuiApplication::clipboard()->clear();
            } else {
                QGuiApplication::clipboard()->setText(arg);
            }
        } else if (verb == QLatin1String("select")) {
            const QStringList range = arg.split(u',');
            // The start is set first, as the length counts from it: "select:1,2" on abc selects
            // bc.
            w()->RichEdit->SetSelStart(range[0].toInt());
            w()->RichEdit->SetSelLength(range[1].toInt());
        } else {
            // Catches a misspelt verb, which would otherwise be a step that silently does nothing.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

  private slots:
    void init() {
        // Set before the window is built, so that a lookup of the configuration folder through
        // this variable finds the temporary one and not the user's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        DocModified = 0;
        // The clipboard belongs to the application and not to the window, so text from an earlier
        // row would still be there.
        QGuiApplication::clipboard()->clear();
        forms_ = std::make_unique<QuilletForms>();
    }
    void cleanup() { forms_.reset(); }

    void undoAndModified_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("undoEnabled");
        QTest::addColumn<int>("modified");

        using L = QStringList;
        QTest::newRow("at start") << L{} << QByteArray() << false << 0;
        QTest::newRow("a letter enables Undo at once")
            << L{"type:a"} << QByteArray("a") << true << 1;
        // Undo brings the empty text back but not the flag: the document stays modified although
        // nothing differs.
        QTest::newRow("Undo chosen with the mouse after a letter")
            << L{"type:a", "menu:UndoMenu"} << QByteArray() << false << 1;
        QTest::newRow("Ctrl+Z after a letter")
            << L{"type:a", "key:Ctrl+Z"} << QByteArray() << false << 1;
        // Home splits the typing into two undo steps. The text is "cab", one Undo removes the c,
        // and "ab" can still be undone.
        QTest::newRow("Undo with more to undo stays enabled")
            << L{"type:ab", "key:Home", "type:c", "menu:UndoMenu"} << QByteArray("ab") << true << 1;
        QTest::newRow("Undo until nothing is left")
            << L{"type:ab", "key:Home", "type:c", "key:Ctrl+Z", "key:Ctrl+Z"} << QByteArray()
            << false << 1;
        // There is nothing to undo, yet the flag is set, because the press of the Ctrl key itself
        // reaches the editor.
        QTest::newRow("Ctrl+Z at start") << L{"key:Ctrl+Z"} << QByteArray() << false << 1;
        QTest::newRow("Ctrl+Z on an opened document")
            << L{"load:hello", "key:Ctrl+Z"} << QByteArray("hello") << false << 1;
        QTest::newRow("an arrow key on an opened document")
            << L{"load:hello", "key:Left"} << QByteArray("hello") << false << 1;
        // The item is still enabled from the typed x. Choosing it changes no text and sends no
        // key, so the flag stays 0, and only then does the item turn off.
        QTest::newRow("opening keeps Undo enabled, with nothing left to undo")
            << L{"type:x", "load:doc", "menu:UndoMenu"} << QByteArray("doc") << false << 0;
        // The cursor is at the start after loading, so XY lands in front of doc. No key is
        // involved: the flag comes from the change of the text.
        QTest::newRow("paste on the toolbar")
            << L{"load:doc", "clip:XY", "button:PasteBtn"} << QByteArray("XYdoc") << true << 1;
        QTest::newRow("paste on the toolbar, undone with the mouse")
            << L{"load:doc", "clip:XY", "button:PasteBtn", "menu:UndoMenu"} << QByteArray("doc")
            << false << 1;
        QTest::newRow("paste in the menu")
            << L{"load:doc", "clip:XY", "menu:Paste1"} << QByteArray("XYdoc") << true << 1;
        QTest::newRow("Ctrl+V") << L{"load:doc", "clip:XY", "key:Ctrl+V"} << QByteArray("XYdoc")
                                << true << 1;
        // Nothing is pasted, so Undo stays off; the flag comes from the Ctrl key alone.
        QTest::newRow("Ctrl+V with an empty clipboard")
            << L{"load:doc", "clip:", "key:Ctrl+V"} << QByteArray("doc") << false << 1;
        // Windows-1252 has no U+4E2D, which becomes a question mark, but it has the euro sign, at
        // 0x80. Three characters give three bytes.
        QTest::newRow("paste of what the code page lacks")
            << L{"windows-1252:", "clip:a\u4e2d\u20ac", "button:PasteBtn"} << QByteArray("a?\x80")
            << true << 1;
        // The same characters survive in UTF-8, with an emoji outside the 16-bit range added: 1,
        // 3, 3 and 4 bytes, 11 in all.
        QTest::newRow("paste into a new document, which is UTF-8")
            << L{"clip:a\u4e2d\u20ac\U0001F600", "button:PasteBtn"}
            << QByteArray("a\xE4\xB8\xAD\xE2\x82\xAC\xF0\x9F\x98\x80") << true << 1;
        QTest::newRow("cut on the toolbar")
            << L{"load:abc", "select:0,2", "button:CutBtn"} << QByteArray("c") << true << 1;
        QTest::newRow("cut in the menu")
            << L{"load:abc", "select:1,2", "menu:Cut1"} << QByteArray("a") << true << 1;
        // Both commands stay enabled without a selection but must do nothing: neither the flag nor
        // Undo may react.
        QTest::newRow("cut with nothing selected")
            << L{"load:abc", "menu:Cut1", "button:CutBtn"} << QByteArray("abc") << false << 0;
        // Copying leaves the text alone, so with no key pressed the flag stays 0.
        QTest::newRow("copy on the toolbar")
            << L{"load:abc", "select:0,3", "button:CopyBtn", "menu:Copy1"} << QByteArray("abc")
            << false << 0;
        // The cut empties the text and each paste puts abc at the cursor, so two pastes give
        // abcabc.
        QTest::newRow("Ctrl+X then Ctrl+V")
            << L{"type:abc", "key:Ctrl+A", "key:Ctrl+X", "key:Ctrl+V", "key:Ctrl+V"}
            << QByteArray("abcabc") << true << 1;
        QTest::newRow("select all in the menu, then a letter")
            << L{"load:abc", "menu:SelectAllBtn", "type:z"} << QByteArray("z") << true << 1;
    }

    void undoAndModified() {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, text);
        QFETCH(bool, undoEnabled);
        QFETCH(int, modified);
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        for (const QString& step : steps) {
            Run(editor, step);
            // A failed check inside Run returns only from Run, so without this test the remaining
            // steps would go on in a wrong state.
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(w()->RichEdit->Text(), text);
        QCOMPARE(w()->UndoMenu->isEnabled(), undoEnabled);
        QCOMPARE(DocModified, modified);
        // Nothing enables or disables these.
        for (QAction* a : {w()->Cut1, w()->Copy1, w()->Paste1, w()->SelectAllBtn, w()->CutBtn,
                           w()->CopyBtn, w()->PasteBtn}) {
            QVERIFY(a->isEnabled());
        }
    }

    void copyPutsTheSelectionOnTheClipboard() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        Run(editor, QStringLiteral("load:one two"));
        // Four characters in, "one two" has the word two. The second copy takes the other word by
        // key, so a clipboard left from the first copy cannot pass.
        Run(editor, QStringLiteral("select:4,3"));
        Run(editor, QStringLiteral("button:CopyBtn"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
        Run(editor, QStringLiteral("select:0,3"));
        Run(editor, QStringLiteral("key:Ctrl+C"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one"));
        QCOMPARE(w()->RichEdit->Text(), QByteArray("one two"));
    }

    void selectAllSelectsTheWholeText() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        Run(editor, QStringLiteral("load:ab\r\ncd"));
        Run(editor, QStringLiteral("menu:SelectAllBtn"));
        QCOMPARE(w()->RichEdit->SelStart(), 0);
        // The line break counts as two: 2 + 2 + 2 gives 6.
        QCOMPARE(w()->RichEdit->SelLength(), 6);
        QCOMPARE(DocModified, 0);
    }

    // A paste on the toolbar changes the text without a key: closing with the close box asks.
    void toolbarPasteThenClosingAsks() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        Run(editor, QStringLiteral("load:doc"));
        Run(editor, QStringLiteral("clip:XY"));
        Run(editor, QStringLiteral("button:PasteBtn"));
        ScriptedSeam seam;
        // The title is still Noname.txt because the load step replaces the text only. The
        // expectation has to be in place before close, which asks at once.
        seam.ExpectMessageBox(QStringLiteral("Save Changes to:\nNoname.txt?"),
                              QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION,
                              IDCANCEL);
        w()->close();
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        // Cancel has to stop the close, so the window stays with its pasted text.
        QVERIFY(w()->isVisible());
        QCOMPARE(w()->RichEdit->Text(), QByteArray("XYdoc"));
    }

    // Every key counts, the Ctrl key of a shortcut included; the letter of a shortcut never
    // reaches the editor.
    void everyKeyDownRunsTheHandler() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        Run(editor, QStringLiteral("load:abc"));
        QList<int> keysDown;
        // Keeps the window's own handler before replacing it. The wrapper records the key and
        // passes it on, as the flag checked at the end depends on that handler.
        const auto bound = w()->RichEdit->OnKeyDown;
        w()->RichEdit->OnKeyDown = [&](int key, Qt::KeyboardModifiers shift) {
            keysDown << key;
            bound(key, shift);
        };
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_F5);
        // The click sends Ctrl first and then V. Ctrl arrives as a key of its own, while V is
        // taken by the paste shortcut, so the list ends with Key_Control.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(keysDown, (QList<int>{Qt::Key_End, Qt::Key_F5, Qt::Key_Control}));
        QCOMPARE(DocModified, 1);
    }
};

QUILLET_TEST_MAIN(EditCommandsTest)
#include "test_edit_commands.moc"
