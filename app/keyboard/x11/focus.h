#pragma once

struct _XDisplay;

namespace scriva::x11 {

// Where keys sent now go, one rule for everyone who asks: the focus window;
// where the focus follows the pointer (PointerRoot, or the root window), the
// deepest window under the pointer. 0 when keys would go nowhere (no focus,
// or the pointer over the desktop).
unsigned long focusWindow(_XDisplay* display);

// The window's top-level: its ancestor that is a child of the root (the
// window manager's frame where there is one). 0 when the window is gone.
unsigned long topLevelOf(_XDisplay* display, unsigned long window);

// The program's window behind it, the one that carries WM_STATE, WM_CLASS
// and the like: the window itself or its nearest ancestor that does, else
// the nearest such window inside its top-level (a frame's client). 0: none.
unsigned long clientWindowOf(_XDisplay* display, unsigned long window);

}  // namespace scriva::x11
