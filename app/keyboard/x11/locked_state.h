#pragma once

#include <memory>
#include <optional>

namespace scriva::x11 {

class Connection;

// The locked XKB group and Shift that pick which of a keycode's characters a
// key event types. Set before a key, and given back to the user as soon as
// typing waits or ends: state changes reach every program in order with the
// key events, so the user's own keys meanwhile get the user's state.
class LockedState {
public:
    explicit LockedState(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

    // Locks group and, for the second level, Shift (Caps Lock off: it must
    // not change a letter's case). keyGroups: how many groups the key holds;
    // a locked group reaches group g of such a key as any g + k·keyGroups.
    void lockFor(int group, int level, int keyGroups);
    // The user's group and modifiers again.
    void giveBack();

private:
    struct State {
        int group = 0;
        unsigned int shiftAndLock = 0;
    };

    std::shared_ptr<Connection> m_connection;
    std::optional<State> m_user;  // the user's, while ours is set
    State m_ours;                 // ours, while m_user is set
};

}  // namespace scriva::x11
