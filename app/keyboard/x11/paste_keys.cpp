/*
 * Picks the paste shortcut for a window from its class and presses it with simulated key events.
 * The keys go to whatever has the focus, since pressPasteShortcut() takes no window.
 */
#include "paste_keys.h"

#include "error_trap.h"
#include "keyboard_log.h"

#include <vector>

// X11 headers last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace scriva::x11 {

PasteShortcut pasteShortcutOf(Display* display, unsigned long window) {
    ErrorTrap trap(display);
    // Starts as null so that the frees below do nothing when the window has no class hint.
    XClassHint hint{nullptr, nullptr};
    PasteShortcut shortcut;
    if (window != None && XGetClassHint(display, window, &hint)) {
        shortcut = pasteShortcutForWindowClass(hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : "");
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return shortcut;
}

bool pressPasteShortcut(Display* display, PasteShortcut::Keys keys) {
    std::vector<KeySym> keysyms;
    switch (keys) {
    case PasteShortcut::Keys::CtrlV: keysyms = {XK_Control_L, XK_v}; break;
    case PasteShortcut::Keys::CtrlShiftV: keysyms = {XK_Control_L, XK_Shift_L, XK_v}; break;
    case PasteShortcut::Keys::ShiftInsert: keysyms = {XK_Shift_L, XK_Insert}; break;
    }
    ErrorTrap trap(display);
    std::vector<KeyCode> keycodes;
    // All keycodes are looked up before the first press, so a missing key cannot leave Ctrl or
    // Shift held down.
    for (const KeySym keysym : keysyms) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        if (keycode == 0) {
            qCWarning(lcKeyboard) << "The keyboard map has no keys for" << shortcutName(keys);
            return false;
        }
        keycodes.push_back(keycode);
    }
    // The last argument is a delay in milliseconds; CurrentTime is 0, so there is none.
    // Ctrl+Shift+V goes down as Control, Shift, V and comes up as V, Shift, Control.
    for (const KeyCode keycode : keycodes) XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
        XTestFakeKeyEvent(display, *keycode, False, CurrentTime);
    }
    // Xlib buffers requests; without the flush the keys could wait there until some later call.
    XFlush(display);
    return true;
}

const char* shortcutName(PasteShortcut::Keys keys) {
    switch (keys) {
    case PasteShortcut::Keys::CtrlV: return "Ctrl+V";
    case PasteShortcut::Keys::CtrlShiftV: return "Ctrl+Shift+V";
    case PasteShortcut::Keys::ShiftInsert: return "Shift+Insert";
    }
    return "";
}

}  // namespace scriva::x11
