// The parts of the editor control that do not depend on its editing widget: the menu's
// claim on its shortcut keys, the key-down event, font, colours and focus.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/editor/RichEdit.h"

void TRichEdit::SetFocus() {
    if (QWidget* w = window()) w->activateWindow();
    EditingWidget()->setFocus(Qt::OtherFocusReason);
}

void TRichEdit::SetFont(const TFont& font) {
    font_ = font;
    EditingWidget()->setFont(font.ToQFont());
    ApplyColors();
}

void TRichEdit::SetColor(TColor color) {
    color_ = color;
    ApplyColors();
}

void TRichEdit::ApplyColors() {
    QPalette p = EditingWidget()->palette();
    p.setColor(QPalette::Base, ColorToQColor(color_));
    p.setColor(QPalette::Text, ColorToQColor(font_.Color));
    EditingWidget()->setPalette(p);
}

QAction* TRichEdit::MenuItemOfKey(const QKeyEvent& key) const {
    if (!menuBar_) return nullptr;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, static_cast<Qt::Key>(key.key())));
    for (QAction* top : menuBar_->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            if (!item->shortcut().isEmpty() && item->shortcut() == pressed) return item;
        }
    }
    return nullptr;
}

bool TRichEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != EditingWidget()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the menu's combinations, so they come here as key presses and the editor's
        // own bindings (undo, paste ...) never run for them.
        if (MenuItemOfKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (QAction* item = MenuItemOfKey(*key)) {
            QMenu* menu = qobject_cast<QMenu*>(item->parent());
            const bool menuEnabled = !menu || menu->isEnabled();
            if (item->isEnabled() && menuEnabled) item->trigger();
            return true;
        }
        if (OnKeyDown) OnKeyDown(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}
