#include "platform/shell/FormBounds.h"

#include "platform/shell/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace {

constexpr const char* kBoundsProperty = "FormBounds";
// The strip along a window's top that must lie on a screen for the window to be reachable:
// enough of the title bar to grab it.
constexpr int kTitleStrip = 24;
constexpr int kMinGrab = 32;
constexpr const char* kWatcherName = "FormBoundsWatcher";

void Apply(QWidget& form, const QRect& outer) {
    // The frame's extents, as far as they are known yet (none before the first show).
    const QRect frame = form.frameGeometry();
    const QRect client = form.geometry();
    const int extraW = frame.width() - client.width();
    const int extraH = frame.height() - client.height();
    form.resize(std::max(outer.width() - extraW, 0), std::max(outer.height() - extraH, 0));
    // A window's move() places its outer frame.
    if (CanPlaceWindows()) form.move(outer.topLeft());
}

// Where a window's frame goes, given the frame's outer size.
using CornerOf = std::function<QPoint(QSize)>;

// Puts the bounds (or, for a window placed by its frame, the frame's corner) right once the
// window manager has framed the window. On displays that frame nothing (or never say so) it
// gives up after a while and leaves the window alone.
class FrameWatcher : public QObject {
  public:
    explicit FrameWatcher(QWidget& form) : QObject(&form), form_(&form) {
        setObjectName(QLatin1String(kWatcherName));
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, &QObject::deleteLater);
        settle_.setSingleShot(true);
        connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
        form.installEventFilter(this);
    }

    // Without a corner, the window's bounds are put right; with one, only its position.
    void SetCorner(CornerOf corner) { corner_ = std::move(corner); }

    static FrameWatcher& Of(QWidget& form) {
        auto* watcher =
            form.findChild<FrameWatcher*>(QLatin1String(kWatcherName), Qt::FindDirectChildrenOnly);
        // Owned by the form; it goes once its work is done.
        return watcher ? *watcher : *new FrameWatcher(form);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != form_) return false;
        const QEvent::Type t = event->type();
        if (t == QEvent::Show && !deadline_.isActive()) deadline_.start(kFrameWaitMs);
        if (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize) {
            // After the event: the frame extents arrive with the window manager's reply.
            settle_.start(0);
        }
        return false;
    }

  private:
    void Settle() {
        if (done_ || !form_ || !form_->isVisible()) return;
        const QRect frame = form_->frameGeometry();
        if (frame == form_->geometry()) {
            // Not framed yet: the frame may come without an event of its own.
            if (deadline_.isActive()) settle_.start(kFramePollMs);
            return;
        }
        done_ = true;
        if (corner_) {
            const QPoint corner = corner_(frame.size());
            if (CanPlaceWindows() && frame.topLeft() != corner) form_->move(corner);
        } else {
            const QRect outer = form_->property(kBoundsProperty).toRect();
            if (frame.size() != outer.size() ||
                (CanPlaceWindows() && frame.topLeft() != outer.topLeft())) {
                Apply(*form_, outer);
            }
        }
        // Later moves and resizes are the user's.
        form_->removeEventFilter(this);
        deleteLater();
    }

    static constexpr int kFrameWaitMs = 3000;
    static constexpr int kFramePollMs = 20;
    QPointer<QWidget> form_;
    CornerOf corner_;
    QTimer deadline_;
    QTimer settle_;
    bool done_ = false;
};

void PlaceFrame(QWidget& form, const CornerOf& corner) {
    if (!CanPlaceWindows()) return;
    form.winId();  // once its window exists, Qt knows what can be known of the frame
    if (form.frameGeometry() != form.geometry()) {
        form.move(corner(form.frameGeometry().size()));  // framed: a move places the frame
    } else {
        // Not framed yet: a move places the client area, so the client goes where the frame
        // of this program's other windows would leave it.
        const QMargins frame = FormFrameMargins(form);
        form.move(corner(form.size().grownBy(frame)) + QPoint(frame.left(), frame.top()));
    }
    // Hidden, the frame may still change when it shows: checked once it has.
    if (!form.isVisible()) FrameWatcher::Of(form).SetCorner(corner);
}

}  // namespace

void SetFormBounds(QWidget& form, const QRect& outer) {
    form.setProperty(kBoundsProperty, outer);
    Apply(form, outer);
    if (!form.isVisible()) FrameWatcher::Of(form).SetCorner({});
}

void PlaceFormFrame(QWidget& form, QPoint frameTopLeft) {
    PlaceFrame(form, [frameTopLeft](QSize) { return frameTopLeft; });
}

void CentreFormOnScreen(QWidget& form) {
    PlaceFrame(form, [](QSize outer) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return QPoint(0, 0);
        const QRect area = screen->geometry();
        return QPoint(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                      area.top() + std::max(0, (area.height() - outer.height()) / 2));
    });
}

QMargins FormFrameMargins(const QWidget& form) {
    const auto marginsOf = [](const QWidget& w) {
        const QRect frame = w.frameGeometry();
        const QRect client = w.geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    };
    // The last frame seen, for a moment when no window shows its own.
    static QMargins seen;
    if (form.isVisible() && form.frameGeometry() != form.geometry()) return seen = marginsOf(form);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &form && w->isVisible() && w->frameGeometry() != w->geometry()) {
            return seen = marginsOf(*w);
        }
    }
    return seen;
}

QRect FormBounds(const QWidget& form) {
    QRect outer = form.frameGeometry();
    if (!CanPlaceWindows()) {
        // The display tells a program nothing true about where its window is.
        const QVariant set = form.property(kBoundsProperty);
        if (set.isValid()) outer.moveTopLeft(set.toRect().topLeft());
    }
    return outer;
}

QPoint ReachablePosition(const QRect& outer, const QList<QRect>& screens) {
    if (screens.isEmpty()) return outer.topLeft();
    const QRect strip(outer.left(), outer.top(), std::max(outer.width(), 1),
                      std::clamp(outer.height(), 1, kTitleStrip));
    for (const QRect& screen : screens) {
        const QRect seen = strip & screen;
        if (seen.width() >= std::min(kMinGrab, strip.width()) &&
            seen.height() >= std::min(kTitleStrip / 2, strip.height())) {
            return outer.topLeft();
        }
    }
    const QRect primary = screens.front();
    const int x = std::clamp(outer.left(), primary.left(),
                             std::max(primary.left(), primary.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), primary.top(),
                             std::max(primary.top(), primary.bottom() + 1 - outer.height()));
    return {x, y};
}

namespace {

QList<QRect> AvailableScreens() {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens << primary->availableGeometry();
    }
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != QGuiApplication::primaryScreen()) screens << s->availableGeometry();
    }
    return screens;
}

}  // namespace

QPoint ReachablePosition(const QRect& outer) {
    return ReachablePosition(outer, AvailableScreens());
}

QRect ReachableBounds(const QPoint& topLeft, const QSize& size, const QList<QRect>& screens) {
    if (screens.isEmpty()) return {topLeft, size};
    QRect home = screens.front();
    for (const QRect& screen : screens) {
        if (screen.contains(topLeft)) {
            home = screen;
            break;
        }
    }
    // Within the screen before any rectangle is made of it: a QRect's right edge of a corner
    // plus 0x7fffffff would not fit in an int.
    const QSize fitting(std::min(size.width(), home.width()),
                        std::min(size.height(), home.height()));
    // Made smaller, it goes wholly onto that screen in that direction, so it is seen whole.
    QPoint corner = topLeft;
    if (fitting.width() < size.width()) {
        corner.setX(std::clamp(corner.x(), home.left(), home.right() + 1 - fitting.width()));
    }
    if (fitting.height() < size.height()) {
        corner.setY(std::clamp(corner.y(), home.top(), home.bottom() + 1 - fitting.height()));
    }
    QRect bounds(corner, fitting);
    bounds.moveTopLeft(ReachablePosition(bounds, screens));
    return bounds;
}

QRect ReachableBounds(const QPoint& topLeft, const QSize& size) {
    return ReachableBounds(topLeft, size, AvailableScreens());
}
