#pragma once

#include <QAccessible>
#include <QPointer>

class QAction;
class QWidget;

// A menu item or menu bar item as assistive technology sees it. Its key binding names the
// key that picks it in its open menu (Alt+letter in the menu bar, the letter alone in a
// menu), the keys that reach it from the window, and its shortcut, as "mnemonic;path;shortcut".
// Its action runs once the request is answered, so that an item opening a modal dialog does
// not keep the asking tool waiting.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuItemAccessible(QWidget* owner, QAction* action);

    // The factory's part: an interface for a QAction shown in a menu or the menu bar.
    static QAccessibleInterface* Create(const QString& key, QObject* object);

    bool isValid() const override;
    QObject* object() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    // The key that picks the item where it is shown, and the keys from the window to it.
    QString Mnemonic() const;
    QString Path() const;

    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};
