#pragma once

// Whether keys sent now through XTest would reach the window the user typed
// into, and which program and window they would reach.

#include "typing_block.h"

#include <functional>
#include <optional>

struct _XDisplay;

namespace scriva::x11 {

// Asked before every typed character, so it looks up the focus window's
// program, ping window and top-level only when the focus has moved.
class LandingCheck {
public:
    // readEvents reads the connection's pending events; XKB's state notices
    // among them come back through noteHeldModifiers().
    LandingCheck(_XDisplay* display, std::function<void()> readEvents);

    // Why a key sent now would not land: no window has the focus, or the
    // pointer is over the desktop while the focus follows it (NoFocus); the
    // focus is one of this process's own windows (OwnWindow); a modifier
    // other than Caps Lock is down (ModifierHeld). Nothing when it would land.
    std::optional<TypingBlock> whyKeysWouldNotLand();

    // The modifiers of the keys held down, from an XkbStateNotify.
    void noteHeldModifiers(unsigned int baseModifiers) { m_baseModifiers = baseModifiers; }

    // Of the focus window that whyKeysWouldNotLand() last looked at: its
    // top-level window (a child of the root: the window manager's frame where
    // there is one), its program (0: unknown, or on another computer) and the
    // window of it that answers _NET_WM_PING (0: none).
    unsigned long focusTopLevel() const { return m_focusTopLevel; }
    long focusProcess() const { return m_focusPid; }
    unsigned long focusPingWindow() const { return m_focusPingWindow; }

    // The local process of the client that made window; 0 when the server
    // cannot tell (a client on another computer, say).
    long clientProcess(unsigned long window);

private:
    unsigned long pingWindowOf(unsigned long window);
    unsigned long topLevelOf(unsigned long window);
    bool modifierHeld();

    _XDisplay* m_display;
    std::function<void()> m_readEvents;
    unsigned long m_pingAtom = 0;      // _NET_WM_PING
    unsigned int m_baseModifiers = 0;  // modifiers of the keys held down, kept from XKB's events

    unsigned long m_lastFocus = 0;
    long m_focusPid = 0;
    unsigned long m_focusPingWindow = 0;
    unsigned long m_focusTopLevel = 0;
};

}  // namespace scriva::x11
