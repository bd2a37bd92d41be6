#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace scriva::x11 {

class Connection;

// The spare keycodes (ones no key uses) that this process types through,
// claimed in a property of the root window next to a window of its own and
// a random token that the window carries. A copy that was killed leaves its
// claim behind, and its window is gone: the next one clears those keycodes
// (when they hold nothing but characters) and takes them over. So does a
// claim made by this very process, which can only be one left over.
class KeycodeClaim {
public:
    enum class Failure {
        NoDisplay,      // a display without XTest or XKB
        NoFreeKeycode,  // every keycode is used by a key, or claimed by another running copy
    };
    struct Made {
        std::unique_ptr<KeycodeClaim> claim;
        void* xkb = nullptr;  // the client's copy of the map (XkbDescPtr), for the layout to own
        Failure failure = Failure::NoDisplay;  // when claim is null
    };
    static Made make(std::shared_ptr<Connection> connection);

    // Gives the keycodes back in the root window's property.
    ~KeycodeClaim();
    KeycodeClaim(const KeycodeClaim&) = delete;
    KeycodeClaim& operator=(const KeycodeClaim&) = delete;

    const std::vector<unsigned char>& keycodes() const { return m_keycodes; }

    // Name of the root window property that lists the claimed keycodes.
    static constexpr const char* property = "_SCRIVA_KEYCODES";

private:
    KeycodeClaim(std::shared_ptr<Connection> connection, unsigned long owner, std::vector<unsigned char> keycodes);

    std::shared_ptr<Connection> m_connection;
    unsigned long m_owner;  // our window, named in the claim: gone when our connection is
    std::vector<unsigned char> m_keycodes;
};

}  // namespace scriva::x11
