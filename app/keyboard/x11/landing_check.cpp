#include "landing_check.h"

#include "error_trap.h"

#include <algorithm>
#include <utility>

#include <unistd.h>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace scriva::x11 {

LandingCheck::LandingCheck(_XDisplay* display, std::function<void()> readEvents)
    : m_display(display), m_readEvents(std::move(readEvents)) {
    ErrorTrap trap(m_display);
    m_pingAtom = XInternAtom(m_display, "_NET_WM_PING", False);
    // The modifiers held come as events: asked before every character,
    // they then cost no round trip to the server.
    XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask, XkbModifierBaseMask);
    XkbStateRec state{};
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) == Success) m_baseModifiers = state.base_mods;
}

std::optional<TypingBlock> LandingCheck::whyKeysWouldNotLand() {
    ErrorTrap trap(m_display);
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    if (focus == None) return TypingBlock::NoFocus;
    const Window root = DefaultRootWindow(m_display);
    if (focus == PointerRoot || focus == root) {
        // Keys go to the window under the pointer: none when it is over the desktop.
        Window pointerRoot = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask);
        if (child == None) return TypingBlock::NoFocus;
        focus = child;
        // The deepest window there is the one whose program gets the keys.
        for (int depth = 0; depth < 16 && child != None; ++depth) {
            if (!XQueryPointer(m_display, focus, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask)) break;
            if (child != None) focus = child;
        }
    }
    if (focus != m_lastFocus) {
        m_focusPid = clientProcess(focus);
        m_focusPingWindow = pingWindowOf(focus);
        m_focusTopLevel = topLevelOf(focus);
        m_lastFocus = focus;
    }
    if (m_focusPid == static_cast<long>(getpid())) return TypingBlock::OwnWindow;
    if (modifierHeld()) return TypingBlock::ModifierHeld;
    return std::nullopt;
}

long LandingCheck::clientProcess(unsigned long window) {
    // The X server knows the process of each local client (X-Resource):
    // 0 for one on another computer, or where the server cannot tell.
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    long pid = 0;
    if (XResQueryClientIds(m_display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&values[i]);
        XResClientIdsDestroy(count, values);
    }
    return std::max(pid, 0L);
}

unsigned long LandingCheck::topLevelOf(unsigned long window) {
    const Window root = DefaultRootWindow(m_display);
    for (int depth = 0; depth < 32 && window != None && window != root; ++depth) {
        Window treeRoot = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &treeRoot, &parent, &children, &count)) return 0;  // gone meanwhile
        if (children) XFree(children);
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

unsigned long LandingCheck::pingWindowOf(unsigned long window) {
    // The first window on the way up to the root whose WM_PROTOCOLS name _NET_WM_PING.
    const Window root = DefaultRootWindow(m_display);
    for (int depth = 0; depth < 16 && window != None && window != root; ++depth) {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(m_display, window, &protocols, &count)) {
            const bool answers = std::find(protocols, protocols + count, m_pingAtom) != protocols + count;
            XFree(protocols);
            if (answers) return window;
        }
        Window parentRoot = None, parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(m_display, window, &parentRoot, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        window = parent;
    }
    return 0;
}

bool LandingCheck::modifierHeld() {
    m_readEvents();
    // Lock (Caps Lock) changes nothing while its key is down.
    return (m_baseModifiers & ~LockMask) != 0;
}

}  // namespace scriva::x11
