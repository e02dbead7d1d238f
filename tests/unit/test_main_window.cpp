// The main window as its definition composes it: menus, shortcuts, toolbar, pictures, dialogs,
// and the rule that the menu takes its shortcuts before the editor sees them.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "platform/ShortCut.h"
#include "platform/shell/ImageList.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/ScriptedSeam.h"
#include "tests/support/TestMain.h"

namespace {

// One expected menu entry. For a separator, menuItems compares just the menu and the name; the
// other fields are fillers.
struct ItemRow {
    const char* menu;
    const char* name;
    const char* caption;  // "-" for a separator
    // The key's code plus 16384 for Ctrl: "Ctrl+N" is 16384 + 78, the code of 'N', which gives
    // 16462. Zero means no shortcut and goes with empty keys.
    TShortCut shortCut;
    // Index into the main window's image list; -1 means that the item must have no icon. A picture
    // does not imply a shortcut: PrintSetup1 has picture 9 and no keys.
    int imageIndex;
    const char* keys;  // the same shortcut as people write it
};

// The menus, item by item, in order.
const ItemRow kMenuRows[] = {
    {"File1", "New1", "&New", 16462, 6, "Ctrl+N"},
    {"File1", "Open1", "&Open", 16463, 7, "Ctrl+O"},
    {"File1", "N3", "-", 0, -1, ""},
    {"File1", "Save1", "&Save", 16467, 8, "Ctrl+S"},
    {"File1", "SaveAs1", "Save &As...", 0, -1, ""},
    {"File1", "N2", "-", 0, -1, ""},
    {"File1", "Print1", "&Print", 16464, 14, "Ctrl+P"},
    {"File1", "PrintSetup1", "Prin&t Setup...", 0, 9, ""},
    {"File1", "N1", "-", 0, -1, ""},
    {"File1", "Exit1", "E&xit", 0, -1, ""},
    {"Edit1", "UndoMenu", "&Undo", 16474, 3, "Ctrl+Z"},
    {"Edit1", "N6", "-", 0, -1, ""},
    {"Edit1", "SelectAllBtn", "Select &All", 16449, -1, "Ctrl+A"},
    {"Edit1", "Cut1", "Cu&t", 16472, 0, "Ctrl+X"},
    {"Edit1", "Copy1", "&Copy", 16451, 1, "Ctrl+C"},
    {"Edit1", "Paste1", "&Paste", 16470, 2, "Ctrl+V"},
    {"Edit1", "N5", "-", 0, -1, ""},
    {"Edit1", "Find1", "&Find...", 16454, 12, "Ctrl+F"},
    {"Edit1", "Replace1", "R&eplace...", 0, 13, ""},
    {"SettingsMenu", "Font", "&Font...", 0, -1, ""},
    {"SettingsMenu", "BackColor", "&BackColor...", 16450, -1, "Ctrl+B"},
    {"SettingsMenu", "N4", "-", 0, -1, ""},
    {"SettingsMenu", "ToolBarMenu", "Toolbar", 0, -1, ""},
    {"SettingsMenu", "StatusBarMenu", "StatusBar", 0, -1, ""},
    {"SettingsMenu", "N8", "-", 0, -1, ""},
    {"SettingsMenu", "PrefsMenu", "&Preferences...", 0, -1, ""},
    {"SettingsMenu", "AboutMenu", "&About Quillet...", 0, -1, ""},
};

struct ToolRow {
    const char* name;
    int imageIndex;  // -1 for a separator
};

// Left to right. Separators are told by -1 and not by name: ToolButton2 and ToolButton3 are real
// buttons, while the other ToolButton names are separators. ToolButton8 and ToolButton7 stand side
// by side, and both must be there.
const ToolRow kToolRows[] = {
    {"NewBtn", 6},       {"ToolButton4", -1}, {"ToolButton2", 7},     {"ToolButton3", 8},
    {"ToolButton1", -1}, {"CutBtn", 0},       {"CopyBtn", 1},         {"PasteBtn", 2},
    {"ToolButton6", -1}, {"PrintBtn", 14},    {"ToolButton5", -1},    {"PropertiesBtn", 10},
    {"ToolButton8", -1}, {"ToolButton7", -1}, {"CloseToolBarBtn", 5},
};

}  // namespace

// Qt Test runs init() before and cleanup() after every test function and data row, so each starts
// with newly built forms and may change texts, item states or handlers freely.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // One directory for the whole run, not one per test. It is declared before forms_, so it is
    // destroyed after them.
    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    // A borrowed pointer, valid from init() to cleanup(); forms_ keeps the ownership.
    TMainForm* w() { return forms_->main.get(); }

    QWidget* FocusedEditor() { return forms_->FocusedEditor(); }

  private slots:
    // The variable has to be set before the forms are built, so that settings looked up through it
    // come from the temporary directory and not from the user's own.
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        forms_ = std::make_unique<QuilletForms>();
    }
    // Runs after a failed test too, where the failing check has already returned from the test
    // function.
    void cleanup() { forms_.reset(); }

    void captionAndBars() {
        QCOMPARE(w()->windowTitle(), QStringLiteral("Quillet v1.0"));
        QVERIFY(!w()->windowIcon().isNull());
        // The count is checked first because a failed QCOMPARE returns, which keeps the three
        // index accesses below in range.
        QCOMPARE(w()->Menu->actions().size(), 3);
        QCOMPARE(w()->Menu->actions()[0]->text(), QStringLiteral("&File"));
        QCOMPARE(w()->Menu->actions()[1]->text(), QStringLiteral("&Edit"));
        QCOMPARE(w()->Menu->actions()[2]->text(), QStringLiteral("&Quillet"));
        QCOMPARE(w()->ToolBar->height(), 29);
        QCOMPARE(w()->StatusBar->height(), 19);
        QVERIFY(w()->StatusBar->isSizeGripEnabled());
        auto* credit = w()->StatusBar->findChild<QLabel*>(QStringLiteral("StatusBarText"));
        QVERIFY(credit && !credit->text().isEmpty());
    }

    // Walks the three menus with a single row counter that is not reset between them, so kMenuRows
    // must list the items in exactly this order.
    void menuItems() {
        int row = 0;
        for (const char* menuName : {"File1", "Edit1", "SettingsMenu"}) {
            auto* menu = w()->findChild<QMenu*>(QLatin1String(menuName));
            QVERIFY2(menu, menuName);
            for (QAction* item : menu->actions()) {
                // Guards the table access: with 27 rows, a 28th item fails here instead of reading
                // past the end.
                QVERIFY2(row < int(std::size(kMenuRows)), "more items than expected");
                const ItemRow& r = kMenuRows[row++];
                // Shows a shift between menus. If File1 lacked one item, the first item of Edit1
                // would meet row 9, Exit1, which belongs to File1.
                QCOMPARE(QLatin1String(menuName), QLatin1String(r.menu));
                QCOMPARE(item->objectName(), QLatin1String(r.name));
                if (QLatin1String(r.caption) == QLatin1String("-")) {
                    QVERIFY2(item->isSeparator(), r.name);
                    continue;
                }
                QCOMPARE(item->text(), QString::fromUtf8(r.caption));
                // The shortcut is checked twice: against the converted number and, below, against
                // the written keys. A mistake in the conversion that the menu shares would pass
                // the first check but not the second.
                QCOMPARE(item->shortcut(), ShortCutToKeySequence(r.shortCut));
                QCOMPARE(item->shortcut().toString(), QLatin1String(r.keys));
                QCOMPARE(ImageIndex(item), r.imageIndex);
                QCOMPARE(item->icon().isNull(), r.imageIndex < 0);
            }
        }
        // Catches items missing at the end, where the loops finish early and leave the counter
        // below 27.
        QCOMPARE(row, int(std::size(kMenuRows)));
    }

    void initialItemStates() {
        QVERIFY(!w()->UndoMenu->isEnabled());
        QVERIFY(w()->ToolBarMenu->isCheckable() && w()->ToolBarMenu->isChecked());
        QVERIFY(w()->StatusBarMenu->isCheckable() && w()->StatusBarMenu->isChecked());
        // These stay enabled even though the new window has no text and no selection.
        for (QAction* a : {w()->Cut1, w()->Copy1, w()->Paste1, w()->SelectAllBtn}) {
            QVERIFY(a->isEnabled());
        }
    }

    void toolbar() {
        const QList<QAction*> actions = w()->ToolBar->actions();
        // Equal sizes also keep kToolRows[i] in range in the loop.
        QCOMPARE(actions.size(), int(std::size(kToolRows)));
        for (int i = 0; i < actions.size(); ++i) {
            const ToolRow& r = kToolRows[i];
            QCOMPARE(actions[i]->objectName(), QLatin1String(r.name));
            QCOMPARE(actions[i]->isSeparator(), r.imageIndex < 0);
            // The checks below need a picture and a QToolButton, and a separator has neither.
            if (r.imageIndex < 0) continue;
            QCOMPARE(ImageIndex(actions[i]), r.imageIndex);
            QVERIFY(!actions[i]->icon().isNull());
            QVERIFY(actions[i]->isEnabled() && !actions[i]->isCheckable());
            auto* button = qobject_cast<QToolButton*>(w()->ToolBar->widgetForAction(actions[i]));
            QVERIFY(button);
            QCOMPARE(button->size(), QSize(23, 22));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
    }

    // Indexes 4, 11 and 15 occur in neither table above, so a missing picture there would show up
    // just here. Asking for a pixmap proves that the icon can really be drawn.
    void imageListHasEveryRole() {
        QCOMPARE(w()->ImageList1.Count(), 16);
        for (int i = 0; i < 16; ++i) {
            const QIcon icon = w()->ImageList1.Icon(i);
            QVERIFY2(!icon.pixmap(16, 16).isNull(), qPrintable(QString::number(i)));
        }
    }

    void dialogPresets() {
        QCOMPARE(w()->OpenText.Filter,
                 QStringLiteral("Text Files|*.txt|Documents|*.doc|All Files|*.*"));
        QCOMPARE(w()->OpenText.FilterIndex, 1);
        QCOMPARE(w()->OpenText.DefaultExt, QStringLiteral("*.txt"));
        QCOMPARE(w()->SaveDialog.Filter, QStringLiteral("Text File|*.txt"));
        QCOMPARE(w()->SaveDialog.DefaultExt, QStringLiteral("*.txt"));
        // The definition's font, in the stored text colour (black at a first run).
        QCOMPARE(w()->FontDialog.Font, (TFont{QStringLiteral("MS Sans Serif"), 8, clBlack, 0}));
        QCOMPARE(w()->ColorPicker.Color, clBlack);
        QCOMPARE(w()->FindDialog.Position(), QPoint(-1, -1));
    }

    void tabTypesATab() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A);
        QTest::keyClick(editor, Qt::Key_Tab);
        QTest::keyClick(editor, Qt::Key_B);
        QCOMPARE(w()->RichEdit->Text(), QByteArray("a\tb"));
        // The key clicks are sent straight to the editor widget, so the 'b' would arrive even if
        // Tab had moved the focus. That is why the focus is checked separately.
        QCOMPARE(QApplication::focusWidget(), editor);
    }

    // Straight after start, Ctrl+Z does nothing at all: Undo is disabled, and the key does
    // not reach the editor either.
    void ctrlZAtStartDoesNothing() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QSignalSpy undo(w()->UndoMenu, &QAction::triggered);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undo.count(), 0);
        QVERIFY(!w()->UndoMenu->isEnabled());
        QCOMPARE(w()->RichEdit->Text(), QByteArray());
    }

    // An enabled item's shortcut runs the item once; the editor sees only the Ctrl key-down.
    void shortcutGoesToTheMenuNotTheEditor() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QList<int> keysDown;
        auto previous = w()->RichEdit->OnKeyDown;
        // Records each key and passes it on, so the handler that was there before still does its
        // work.
        w()->RichEdit->OnKeyDown = [&](int key, Qt::KeyboardModifiers shift) {
            keysDown << key;
            if (previous) previous(key, shift);
        };
        QSignalSpy find(w()->Find1, &QAction::triggered);
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(find.count(), 1);
        // QTest sends a key-down for Ctrl itself before the F. Key_F is missing from the list
        // because the shortcut took it.
        QCOMPARE(keysDown, QList<int>{Qt::Key_Control});
        QCOMPARE(w()->RichEdit->Text(), QByteArray());
        // The recording handler refers to locals of this function, so the earlier handler goes
        // back before they end.
        w()->RichEdit->OnKeyDown = previous;
    }

    void disabledItemSwallowsItsShortcut() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        // Gives a select-all something to select; on an empty text the length would be 0 either
        // way.
        QTest::keyClicks(editor, QStringLiteral("xy"));
        w()->SelectAllBtn->setEnabled(false);
        QSignalSpy selectAll(w()->SelectAllBtn, &QAction::triggered);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectAll.count(), 0);
        QCOMPARE(w()->RichEdit->SelLength(), 0);  // the editor's own select-all did not run
        // A second proof that nothing was selected: with "xy" selected, the 'z' would replace it
        // and leave "z" instead of "xyz".
        QTest::keyClick(editor, Qt::Key_Z);
        QCOMPARE(w()->RichEdit->Text(), QByteArray("xyz"));
    }

    // Ctrl+B belongs to the BackColor item; it never makes the text bold.
    void ctrlBIsNoBold() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QSignalSpy backColor(w()->BackColor, &QAction::triggered);
        ScriptedSeam seam;
        // The answer must be in place before the key click, which runs the item's command before
        // it returns.
        seam.ExpectColorDialog([](TColorDialog&) { return false; });
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(backColor.count(), 1);
        QVERIFY2(seam.Done(), qPrintable(seam.Report()));
        QCOMPARE(w()->RichEdit->Font().Style, 0u);
    }

    // A dialog the user has minimised comes back, restored and active, at its command.
    void aMinimisedDialogComesBackAtItsCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Find") << "Find1";
        QTest::newRow("Replace") << "Replace1";
        QTest::newRow("Preferences") << "PrefsMenu";
    }
    void aMinimisedDialogComesBackAtItsCommand() {
        QFETCH(QString, command);
        auto* action = w()->findChild<QAction*>(command);
        QVERIFY(action);
        // Called after the first trigger, so that the window is looked up once the command has
        // opened it.
        const auto dialogOf = [&]() -> QWidget* {
            if (command == u"Find1"_qs) return w()->FindDialog.Handle();
            if (command == u"Replace1"_qs) return w()->ReplaceDialog.Handle();
            return PrefsForm;
        };
        w()->show();
        action->trigger();
        QWidget* dialog = dialogOf();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->setWindowState(dialog->windowState() | Qt::WindowMinimized);
        // Makes sure that the minimising took effect; otherwise the later check for a restored
        // window would prove nothing.
        QVERIFY(dialog->isMinimized());
        // Takes the activation away from the dialog, so that its being active at the end is the
        // work of the second trigger.
        w()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w()));
        // The checks that follow use the pointer taken after the first trigger, so the same window
        // must come back, not a new one.
        action->trigger();
        QVERIFY(!dialog->isMinimized());
        QVERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, as the next line does.
QUILLET_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
