// Keyboard and screen-reader access to the main window: every menu item can be chosen from
// the keyboard through its menu's accelerator, and the controls a screen reader announces
// carry names that tell them apart.
#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "forms/main/Stringslib.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/TestMain.h"

namespace {

// What a screen reader hears for the widget.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The accelerator letter of a caption ("Save &As..." gives A), or none.
QChar Accelerator(const QString& caption) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (mnemonic.isEmpty()) return {};
    return QChar(mnemonic[0].key()).toUpper();
}

QList<QAction*> Items(QMenu* menu) {
    QList<QAction*> items;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) items << a;
    }
    return items;
}

}  // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    TMainForm* w() { return forms_->main.get(); }

    QWidget* FocusedEditor() { return forms_->FocusedEditor(); }

    // Opens a menu of the menu bar with Alt and its accelerator, as a user does.
    QMenu* OpenByAccelerator(QWidget* editor, QAction* menuTitle) {
        const QChar letter = Accelerator(menuTitle->text());
        if (letter.isNull()) return nullptr;
        QTest::keyClick(editor, Qt::Key(letter.unicode()), Qt::AltModifier);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

  private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        forms_ = std::make_unique<QuilletForms>();
        // Only whether the keys reach the items is looked at here, not what the items do.
        for (QAction* top : w()->Menu->actions()) {
            for (QAction* item : top->menu()->actions()) {
                QObject::disconnect(item, &QAction::triggered, w(), nullptr);
            }
        }
    }
    void cleanup() { forms_.reset(); }

    // Each menu has an accelerator of its own on the menu bar, and each accelerator in a
    // menu names one item only, so pressing it chooses that item instead of cycling.
    void acceleratorsAreUnique() {
        QSet<QChar> titles;
        for (QAction* top : w()->Menu->actions()) {
            const QChar letter = Accelerator(top->text());
            QVERIFY2(!letter.isNull(), qPrintable(top->text()));
            QVERIFY2(!titles.contains(letter), qPrintable(top->text()));
            titles << letter;
            QSet<QChar> items;
            for (QAction* item : Items(top->menu())) {
                const QChar l = Accelerator(item->text());
                if (l.isNull()) continue;
                QVERIFY2(!items.contains(l), qPrintable(item->text()));
                items << l;
            }
        }
    }

    // Alt and the menu's letter, then the item's letter, choose the item: once, and the menu
    // closes. An item whose caption has no letter is chosen with the arrow keys and Return.
    void everyItemIsChosenFromTheKeyboard() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        int chosen = 0;
        for (QAction* top : w()->Menu->actions()) {
            for (QAction* item : Items(top->menu())) {
                // Undo starts disabled; a disabled item is skipped by the keyboard, as it
                // should be, so it is enabled to show the way to it.
                item->setEnabled(true);
                QSignalSpy triggered(item, &QAction::triggered);
                QMenu* menu = OpenByAccelerator(editor, top);
                QVERIFY2(menu == top->menu(), qPrintable(top->text()));
                const QChar letter = Accelerator(item->text());
                if (!letter.isNull()) {
                    QTest::keyClick(menu, Qt::Key(letter.unicode()));
                } else {
                    for (int i = 0; i < menu->actions().size() && menu->activeAction() != item;
                         ++i) {
                        QTest::keyClick(menu, Qt::Key_Down);
                    }
                    QCOMPARE(menu->activeAction(), item);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
                QVERIFY2(triggered.count() == 1, qPrintable(item->text()));
                QVERIFY2(!QApplication::activePopupWidget(), qPrintable(item->text()));
                ++chosen;
            }
        }
        QCOMPARE(chosen, 20);  // every item of the three menus
        // None of those keys was typed into the document.
        QCOMPARE(w()->RichEdit->Text(), QByteArray());
    }

    // Escape closes an open menu and gives the keys back to the editor.
    void escapeLeavesTheMenu() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QMenu* menu = OpenByAccelerator(editor, w()->Menu->actions()[0]);
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // leaves the menu bar
        QVERIFY(!QApplication::activePopupWidget());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
        QCOMPARE(w()->RichEdit->Text(), QByteArray("ok"));
    }

    // Every toolbar button, the editor, the status bar and the bars themselves carry a name of
    // their own for a screen reader. The editor's name is on the widget that takes the focus.
    void controlsHaveDistinctAccessibleNames() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QStringList names;
        for (QAction* action : w()->ToolBar->actions()) {
            if (action->isSeparator()) continue;
            auto* button = qobject_cast<QToolButton*>(w()->ToolBar->widgetForAction(action));
            QVERIFY2(button, qPrintable(action->objectName()));
            names << AccessibleName(button);
        }
        QCOMPARE(names.size(), 9);
        names << AccessibleName(editor) << AccessibleName(w()->StatusBar)
              << AccessibleName(w()->ToolBar) << AccessibleName(w()->Menu);
        for (const QString& name : names)
            QVERIFY2(!name.trimmed().isEmpty(), "a control has no name");
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QCOMPARE(AccessibleName(editor), AccessibleName(w()->RichEdit));
        // The buttons still show no hints.
        for (QAction* action : w()->ToolBar->actions()) QVERIFY(action->toolTip().isEmpty());
    }

    // The editor is announced as editable text, so a screen reader reads and edits it.
    void editorIsEditableText() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->textInterface());
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QCOMPARE(iface->textInterface()->text(0, 3), QStringLiteral("abc"));
    }

    // Text written through the editable-text interface (dictation, an on-screen keyboard)
    // is an edit like a keystroke: the document becomes modified, Undo is offered and takes
    // it back.
    void editableTextEditsAsTyping() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(iface);
        QAccessibleEditableTextInterface* e = iface->editableTextInterface();
        QVERIFY(e);
        QVERIFY(!w()->UndoMenu->isEnabled());
        DocModified = 0;  // a global, left modified by the keys of the tests before
        e->insertText(0, QStringLiteral("one\ntwo"));
        QCOMPARE(w()->RichEdit->Text(), QByteArray("one\r\ntwo"));
        QCOMPARE(DocModified, 1);
        QVERIFY(w()->UndoMenu->isEnabled());
        e->replaceText(4, 7, QStringLiteral("six"));  // offset 4: after the line break
        QCOMPARE(w()->RichEdit->Text(), QByteArray("one\r\nsix"));
        e->deleteText(0, 4);
        QCOMPARE(w()->RichEdit->Text(), QByteArray("six"));
        w()->UndoMenu->setEnabled(true);
        w()->UndoMenuClick();
        QCOMPARE(w()->RichEdit->Text(), QByteArray("one\r\nsix"));
    }

    // A menu item's key binding is "mnemonic;path;shortcut": the letter that picks it in its
    // open menu (Alt+letter on the menu bar), the keys from the window, and its shortcut.
    void menuItemKeyBindings_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("binding");
        QTest::newRow("file") << QString() << QStringLiteral("File")
                              << QStringLiteral("Alt+F;Alt+F;");
        QTest::newRow("new") << QStringLiteral("File") << QStringLiteral("New")
                             << QStringLiteral("N;Alt+F, N;Ctrl+N");
        QTest::newRow("save as") << QStringLiteral("File") << QStringLiteral("Save As...")
                                 << QStringLiteral("A;Alt+F, A;");
        QTest::newRow("font") << QStringLiteral("Quillet") << QStringLiteral("Font...")
                              << QStringLiteral("F;Alt+Q, F;");
        QTest::newRow("about") << QStringLiteral("Quillet") << QStringLiteral("About Quillet...")
                               << QStringLiteral("A;Alt+Q, A;");
        QTest::newRow("toolbar") << QStringLiteral("Quillet") << QStringLiteral("Toolbar")
                                 << QStringLiteral(";;");
    }
    void menuItemKeyBindings() {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, binding);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w()->Menu);
        for (const QString& name : {menu, item}) {
            if (name.isEmpty()) continue;
            QAccessibleInterface* found = nullptr;
            for (int i = 0; i < node->childCount() && !found; ++i) {
                QAccessibleInterface* c = node->child(i);
                if (c->text(QAccessible::Name) == name) found = c;
                // An item's menu is its only child.
                if (!found && c->role() == QAccessible::PopupMenu) {
                    for (int j = 0; j < c->childCount() && !found; ++j) {
                        if (c->child(j)->text(QAccessible::Name) == name) found = c->child(j);
                    }
                }
            }
            QVERIFY2(found, qPrintable(name));
            node = found;
        }
        QAccessibleActionInterface* action = node->actionInterface();
        QVERIFY(action);
        QCOMPARE(action->keyBindingsForAction(action->actionNames().value(0)).join(u';'), binding);
    }

    // Walked from the window the way a screen reader walks it: every object but a separator
    // has a name, and one object only, the editor, has the focus.
    void oneFocusedObjectAndEveryObjectNamed() {
        QWidget* editor = FocusedEditor();
        QVERIFY(editor);
        QStringList nameless;
        QList<QAccessibleInterface*> focused;
        QList<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(w())};
        while (!todo.isEmpty()) {
            QAccessibleInterface* node = todo.takeLast();
            if (node->role() != QAccessible::Separator && node->text(QAccessible::Name).isEmpty())
                nameless << QString::number(node->role());
            if (node->state().focused) focused << node;
            for (int i = 0; i < node->childCount(); ++i) todo << node->child(i);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u' ')));
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused.first()->object(), editor);
    }
};

QUILLET_TEST_MAIN(KeyboardAccessTest)
#include "test_keyboard_access.moc"
