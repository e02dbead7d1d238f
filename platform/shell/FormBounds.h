#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

// A top-level window's bounds as forms keep them: Left and Top are the outer frame's position
// on the screen, Width and Height its outer size, frame included.
//
// Before the window is first shown the window manager's frame is not known; the bounds are
// then applied once more, as soon as the frame is known, so the outer size comes out right.
// Where windows cannot be placed by the program (Wayland), the position is kept as it was
// set and given back unchanged, so it is not lost.
void SetFormBounds(QWidget& form, const QRect& outer);
QRect FormBounds(const QWidget& form);

// Puts a top-level window's outer frame, not its client area, at a point on the screen. Before
// its first showing the frame is not known yet: the point is applied once more as soon as it
// is, and the size is left alone.
void PlaceFormFrame(QWidget& form, QPoint frameTopLeft);
// The same with the frame centred on the primary screen, its corner raised to 0 where the
// frame is larger than the screen.
void CentreFormOnScreen(QWidget& form);

// The frame a window manager puts around a window of this program: the window's own once it is
// framed, before that the frame of another framed window of the program, else none.
QMargins FormFrameMargins(const QWidget& form);

// Where a window of these outer bounds should go so that a user can reach it: its own
// position when the strip along its top (where the title bar is) lies on one of the screens,
// otherwise the nearest position inside the first screen (the primary one), size unchanged.
QPoint ReachablePosition(const QRect& outer, const QList<QRect>& screens);
// The same against the screens of this display, the primary one first.
QPoint ReachablePosition(const QRect& outer);

// Bounds for a window stored at `topLeft` with `size` that a user can reach and see whole:
// the size brought within the available area of the screen the corner lies on (the first
// screen when it lies on none) and, where it was, the window moved wholly onto that screen;
// then the position as ReachablePosition gives it. The stored
// numbers may be anything, 0x7fffffff included.
QRect ReachableBounds(const QPoint& topLeft, const QSize& size, const QList<QRect>& screens);
// The same against the screens of this display, the primary one first.
QRect ReachableBounds(const QPoint& topLeft, const QSize& size);
