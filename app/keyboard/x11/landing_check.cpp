/*
 * Tells whether a key sent now would reach a foreign window with no disturbing modifier held.
 * whyKeysWouldNotLand() is the cheap check: it refreshes what it knows of the focus window only
 * when that window changes, and takes the modifiers from events. stillLands() compares with the
 * window that check remembered, so it must come after it, and asks the server for the modifiers
 * directly.
 */
#include "landing_check.h"

#include "client_id.h"
#include "connection.h"
#include "error_trap.h"
#include "focus.h"

#include <algorithm>

#include <unistd.h>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace scriva::x11 {

LandingCheck::LandingCheck(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    int opcode = 0, xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &major, &minor);
    // The modifiers held come as events: asked before every character,
    // they then cost no round trip to the server.
    m_handler = m_connection->addEventHandler([this, xkbEvent](const XEvent& event) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (event.type == xkbEvent && xkb.any.xkb_type == XkbStateNotify) m_baseModifiers = xkb.state.base_mods;
    });
    // Events are selected before the state is read, so a change between the two still arrives as
    // an event.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask, XkbModifierBaseMask);
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) m_baseModifiers = state.base_mods;
}

// The handler captures this, so it must not outlive the object.
LandingCheck::~LandingCheck() { m_connection->removeEventHandler(m_handler); }

std::optional<TypingBlock> LandingCheck::whyKeysWouldNotLand() {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    const Window focus = focusWindow(display);
    if (focus == None) return TypingBlock::NoFocus;
    if (focus != m_lastFocus) {
        m_focusPid = clientOf(display, focus).pid;
        m_focusPingWindow = pingWindowOf(focus);
        m_focusTopLevel = topLevelOf(display, focus);
        m_lastFocus = focus;
    }
    if (m_focusPid == static_cast<long>(getpid())) return TypingBlock::OwnWindow;
    // The newest state first; Lock (Caps Lock) changes nothing while its key is down.
    m_connection->readEvents();
    // Caps Lock alone (mask 2) leaves 0 and passes; Shift with Caps Lock (mask 3) leaves 1 and
    // blocks.
    if ((m_baseModifiers & ~LockMask) != 0) return TypingBlock::ModifierHeld;
    return std::nullopt;
}

bool LandingCheck::stillLands() {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    // 0 means that no focus window has been looked up yet, so there is nothing to compare with.
    if (m_lastFocus == 0 || focusWindow(display) != m_lastFocus) return false;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    m_baseModifiers = state.base_mods;
    return (m_baseModifiers & ~LockMask) == 0;
}

unsigned long LandingCheck::pingWindowOf(unsigned long window) {
    // The first window on the way up to the root whose WM_PROTOCOLS name _NET_WM_PING.
    Display* display = m_connection->display();
    const Atom ping = m_connection->atom("_NET_WM_PING");
    // Toolkits often put the focus on an inner window while the protocols stand on an ancestor.
    // The depth limit bounds the round trips, as each step costs some.
    for (int depth = 0; depth < 16 && window != None && window != m_connection->root(); ++depth) {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(display, window, &protocols, &count)) {
            const bool answers = std::find(protocols, protocols + count, ping) != protocols + count;
            XFree(protocols);
            if (answers) return window;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        // Fails when the window has gone meanwhile; the answer is then 0, no ping window.
        if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        window = parent;
    }
    return 0;
}

}  // namespace scriva::x11
