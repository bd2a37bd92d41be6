#pragma once

#include "paste_shortcut.h"

struct _XDisplay;

namespace scriva::x11 {

// The shortcut that makes the program of window (its client window, which
// carries WM_CLASS) paste.
PasteShortcut pasteShortcutOf(_XDisplay* display, unsigned long window);

// Presses the shortcut through XTest as keys of the current keyboard map:
// modifiers, the key, and their releases in reverse order. False where the
// map has no key for one of them.
bool pressPasteShortcut(_XDisplay* display, PasteShortcut::Keys keys);

const char* shortcutName(PasteShortcut::Keys keys);

}  // namespace scriva::x11
