/*
 * Presents one QAction of a menu or menu bar to assistive technology, with its name, place, state
 * and one action. Create finds the widget that shows the action and ties both into an interface;
 * that widget becomes the parent, and a submenu the single child. Key bindings are built by
 * climbing these links from item to menu until the menu bar is reached.
 */
#include "platform/shell/MenuItemAccessible.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

namespace {

// The caption without its mnemonic marks ("&&" is a literal ampersand).
QString Caption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            // Skipping the second '&' keeps it from being read as a mark of its own: "Save &&
            // E&xit" gives "Save & Exit".
            out += u'&';
            ++i;
        }
    }
    return out;
}

// The key of the caption's mnemonic, "" when it has none.
QString MnemonicKey(const QString& text) {
    const QKeySequence alt = QKeySequence::mnemonic(text);
    if (alt.isEmpty()) return QString();
    // Qt answers with Alt included, so "&File" gives Alt+F; only the key is kept, here "F", and
    // Mnemonic() adds Alt back where it applies.
    const auto key = alt[0].key();
    return QKeySequence(key).toString();
}

// The menu or menu bar that shows the action.
QWidget* OwnerOf(QAction* action) {
    // An action can also sit in a toolbar or a plain window, so other widgets are passed over and
    // the first menu or menu bar that lists it is taken.
    for (QObject* o : action->associatedObjects()) {
        auto* w = qobject_cast<QWidget*>(o);
        if ((qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) &&
            w->actions().contains(action))
            return w;
    }
    return nullptr;
}

}  // namespace

MenuItemAccessible::MenuItemAccessible(QWidget* owner, QAction* action)
    : owner_(owner), action_(action) {}

QAccessibleInterface* MenuItemAccessible::Create(const QString& key, QObject* object) {
    if (key != QLatin1String("QAction")) return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    QWidget* owner = action ? OwnerOf(action) : nullptr;
    return owner ? new MenuItemAccessible(owner, action) : nullptr;
}

// Both are QPointers and turn null when the menu or the action is destroyed, so an interface still
// held by a client becomes invalid by itself.
bool MenuItemAccessible::isValid() const { return owner_ && action_; }

QObject* MenuItemAccessible::object() const { return action_; }

QAccessibleInterface* MenuItemAccessible::childAt(int x, int y) const {
    QAccessibleInterface* sub = child(0);
    return sub && sub->rect().contains(x, y) ? sub : nullptr;
}

QAccessibleInterface* MenuItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(owner_);
}

QAccessibleInterface* MenuItemAccessible::child(int index) const {
    if (index != 0 || !action_ || !action_->menu()) return nullptr;
    return QAccessible::queryAccessibleInterface(action_->menu());
}

int MenuItemAccessible::childCount() const { return action_ && action_->menu() ? 1 : 0; }

int MenuItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && action_ && child->object() == action_->menu() ? 0 : -1;
}

QString MenuItemAccessible::text(QAccessible::Text t) const {
    if (!action_) return QString();
    switch (t) {
        case QAccessible::Name:
            return Caption(action_->text());
        case QAccessible::Accelerator:
            // The shortcut wins because it works without opening a menu; the mnemonic stands in
            // when there is none.
            return action_->shortcut().isEmpty() ? Mnemonic() : action_->shortcut().toString();
        default:
            return QString();
    }
}

QRect MenuItemAccessible::rect() const {
    QRect r;
    if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) {
        r = bar->actionGeometry(action_);
    } else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) {
        r = menu->actionGeometry(action_);
    } else {
        return r;
    }
    // actionGeometry is relative to the menu or bar, while accessibility clients expect screen
    // coordinates.
    return r.translated(owner_->mapToGlobal(QPoint(0, 0)));
}

QAccessible::Role MenuItemAccessible::role() const {
    return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const {
    QAccessible::State s;
    // Must come first: the lines below dereference both pointers.
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    if (!owner_->isVisible() || !action_->isVisible()) s.invisible = true;
    QAction* active = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) active = bar->activeAction();
    if (auto* menu = qobject_cast<QMenu*>(owner_.data())) active = menu->activeAction();
    s.focused = active == action_;
    s.focusable = !action_->isSeparator();
    // A separator is reported as disabled even when its QAction is enabled, since it cannot be
    // chosen.
    s.disabled = action_->isSeparator() || !action_->isEnabled();
    s.checkable = action_->isCheckable();
    s.checked = action_->isChecked();
    s.hasPopup = action_->menu() != nullptr;
    if (owner_->style()->styleHint(QStyle::SH_Menu_MouseTracking)) s.hotTracked = true;
    return s;
}

void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters: with two base classes the action interface lies at another address than
    // this object, and a void pointer would lose the adjustment.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList MenuItemAccessible::actionNames() const {
    if (!action_ || action_->isSeparator()) return {};
    // An item with a submenu offers only to show it, any other item only to be pressed;
    // keyBindingsForAction relies on there being a single name.
    return {action_->menu() ? showMenuAction() : pressAction()};
}

void MenuItemAccessible::doAction(const QString& actionName) {
    if (!isValid() || !action_->isEnabled()) return;
    if (actionName == pressAction()) {
        // Later, from the event loop: the command may open a modal dialog, and the request
        // that asked for it waits for its answer until then.
        QTimer::singleShot(0, action_, [action = action_] {
            if (action) action->trigger();
        });
    } else if (actionName == showMenuAction()) {
        QMenu* sub = action_->menu();
        // Works as a toggle: an open submenu is closed, otherwise making the item active in its
        // owner opens it.
        if (sub && sub->isVisible()) {
            sub->hide();
        } else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) {
            bar->setActiveAction(action_);
        } else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) {
            menu->setActiveAction(action_);
        }
    }
}

QStringList MenuItemAccessible::keyBindingsForAction(const QString& actionName) const {
    if (!action_ || actionNames().value(0) != actionName) return {};
    // Empty parts stay in the list so that each keeps its position. For "&Open" with Ctrl+O in the
    // "&File" menu this gives "O", "Alt+F, O" and "Ctrl+O".
    return {Mnemonic(), Path(), action_->shortcut().toString()};
}

QString MenuItemAccessible::Mnemonic() const {
    QString key = MnemonicKey(action_->text());
    if (key.isEmpty()) return key;
    // The menu bar takes its letters with Alt; an open menu takes them alone.
    return qobject_cast<QMenuBar*>(owner_.data()) ? QStringLiteral("Alt+") + key : key;
}

QString MenuItemAccessible::Path() const {
    QString own = Mnemonic();
    auto* menu = qobject_cast<QMenu*>(owner_.data());
    // The recursion ends here for a menu bar item, whose mnemonic already works from the window.
    if (!menu || own.isEmpty()) return own;
    // The parent is the menu showing this item, and that menu's parent is the item that opens it.
    QAccessibleInterface* above = parent() ? parent()->parent() : nullptr;
    auto* item = above ? dynamic_cast<MenuItemAccessible*>(above) : nullptr;
    const QString before = item ? item->Path() : QString();
    // One ancestor without a mnemonic makes the whole path empty, as the keys could not be
    // followed from the window.
    return before.isEmpty() ? QString() : before + QStringLiteral(", ") + own;
}
