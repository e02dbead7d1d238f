/*
 * Adjusts what Qt tells assistive technology about some widgets. Names are set along a chain of
 * focus proxies, and a registered interface keeps an outer widget from reporting its proxy's
 * focus. For other objects Qt asks the installed factory, which answers for toolbar separators
 * itself and passes the rest to MenuItemAccessible.
 */
#include "platform/shell/Accessibility.h"

#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

#include "platform/shell/MenuItemAccessible.h"

namespace {

class ProxiedWidgetAccessible : public QAccessibleWidget {
  public:
    explicit ProxiedWidgetAccessible(QWidget* w) : QAccessibleWidget(w) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Qt reports the focus on every widget whose focus proxy has it.
        if (widget()->focusProxy()) s.focused = false;
        return s;
    }
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    // The widget check is what makes the cast below valid.
    if (key == QLatin1String("QToolBarSeparator") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    }
    return MenuItemAccessible::Create(key, object);
}

}  // namespace

void SetAccessibleName(QWidget* control, const QString& name) {
    // Follows the chain to its end, since a proxy may have a proxy of its own.
    for (QWidget* w = control; w; w = w->focusProxy()) w->setAccessibleName(name);
}

// Qt owns registered interfaces and drops them with their widget.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void ReportFocusAtProxyOnly(QWidget* control) {
    QAccessible::registerAccessibleInterface(new ProxiedWidgetAccessible(control));
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

void InstallAccessibleFactories() {
    static const bool once = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)once;
}
