/*
 * Keeps an action's picture number as a dynamic property on the QAction and turns it into an icon
 * when a picture list is applied to the menu bar.
 */
#include "platform/shell/ImageList.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
constexpr const char* kImageIndexProperty = "ImageIndex";
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) return {};
    return icons_[static_cast<size_t>(index)];
}

void SetImageIndex(QAction* action, int index) { action->setProperty(kImageIndexProperty, index); }

int ImageIndex(const QAction* action) {
    const QVariant v = action->property(kImageIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

void SetMenuImages(QMenuBar* menuBar, const TImageList* images) {
    for (QAction* top : menuBar->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        // Submenus are not entered, and an item whose index changes later keeps its icon until the
        // next call.
        for (QAction* item : menu->actions()) {
            const int index = ImageIndex(item);
            item->setIcon(images && index >= 0 ? images->Icon(index) : QIcon());
        }
    }
}
