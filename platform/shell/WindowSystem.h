#pragma once

// Whether the window system lets a program place its windows and reports where they are.
// X11 does; Wayland does neither: the compositor places every window, a requested position is
// ignored and the position read back means nothing. Code that stores a window's position keeps
// the stored one where this is false, so a position saved under X11 survives a Wayland session.
bool CanPlaceWindows();
