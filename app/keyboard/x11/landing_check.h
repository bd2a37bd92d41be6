#pragma once

// Whether keys sent now through XTest would reach the window the user typed
// into, and which program and window they would reach.

#include "typing_block.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace scriva::x11 {

class Connection;

// Asked before every typed character, so it looks up the focus window's
// program, ping window and top-level only when the focus has moved. The
// modifiers held come as XKB events through the connection's pump.
class LandingCheck {
public:
    explicit LandingCheck(std::shared_ptr<Connection> connection);
    ~LandingCheck();
    Q_DISABLE_COPY_MOVE(LandingCheck)

    // Why a key sent now would not land: no window has the focus, or the
    // pointer is over the desktop while the focus follows it (NoFocus); the
    // focus is one of this process's own windows (OwnWindow); a modifier
    // other than Caps Lock is down (ModifierHeld). Nothing when it would land.
    std::optional<TypingBlock> whyKeysWouldNotLand();
    // Whether keys sent now still go where whyKeysWouldNotLand() last found
    // they would land: the same focus window, and no modifier held, asked of
    // the server now (while it is grabbed, say).
    bool stillLands();

    // Of the focus window that whyKeysWouldNotLand() last looked at: its
    // top-level window, its program (0: unknown, or on another computer) and
    // the window of it that answers _NET_WM_PING (0: none).
    unsigned long focusTopLevel() const { return m_focusTopLevel; }
    long focusProcess() const { return m_focusPid; }
    unsigned long focusPingWindow() const { return m_focusPingWindow; }

private:
    unsigned long pingWindowOf(unsigned long window);

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    unsigned int m_baseModifiers = 0;  // modifiers of the keys held down, kept from XKB's events

    unsigned long m_lastFocus = 0;
    long m_focusPid = 0;
    unsigned long m_focusPingWindow = 0;
    unsigned long m_focusTopLevel = 0;
};

}  // namespace scriva::x11
