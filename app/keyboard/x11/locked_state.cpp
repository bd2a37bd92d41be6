/*
 * Switches the locked group and Shift for typed keys and restores the user's state afterwards. The
 * first lockFor() saves that state, later ones send only differences from m_ours, and giveBack()
 * ends the cycle.
 */
#include "locked_state.h"

#include "connection.h"

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

constexpr unsigned int shiftAndLock = ShiftMask | LockMask;

}  // namespace

void LockedState::lockFor(int group, int level, int keyGroups) {
    Display* display = m_connection->display();
    if (!m_user) {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        m_user = State{state.locked_group, state.locked_mods & shiftAndLock};
        m_ours = *m_user;
    }
    // On a key with 2 groups a locked group 2 already acts as group 0 (2 % 2), so no request is
    // sent.
    if (keyGroups > 0 && m_ours.group % keyGroups != group) {
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned int>(group));
        m_ours.group = group;
    }
    const unsigned int modifiers = level == 1 ? ShiftMask : 0;
    if (m_ours.shiftAndLock != modifiers) {
        // The mask names both modifiers, so Caps Lock is cleared even when only Shift is wanted.
        XkbLockModifiers(display, XkbUseCoreKbd, shiftAndLock, modifiers);
        m_ours.shiftAndLock = modifiers;
    }
}

void LockedState::giveBack() {
    if (!m_user) return;
    Display* display = m_connection->display();
    if (m_ours.group != m_user->group) XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned int>(m_user->group));
    if (m_ours.shiftAndLock != m_user->shiftAndLock) {
        XkbLockModifiers(display, XkbUseCoreKbd, shiftAndLock, m_user->shiftAndLock);
    }
    // Makes the next lockFor() read the user's state afresh, as it may have changed meanwhile.
    m_user.reset();
    XFlush(display);
}

}  // namespace scriva::x11
