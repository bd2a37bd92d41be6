#pragma once

#include "typing.h"

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

struct _XDisplay;

namespace scriva::x11 {

class Connection;

// The spare keycodes' part of the keyboard map: which character each of them
// types, in which XKB group and at which shift level. A keycode carries eight
// characters: two shift levels in four groups.
class KeymapLayout {
public:
    static constexpr int groups = 4;
    static constexpr int levels = 2;
    static constexpr std::size_t perKeycode = groups * levels;

    // Where a keysym is mapped: a keycode of ours, a group and a shift level.
    struct Place {
        unsigned char keycode = 0;
        int group = 0;
        int level = 0;
        int keyGroups = 0;  // how many groups the keycode holds: a locked group wraps around them
    };

    // keycodes: the spare keycodes this layout may fill. xkb: the client's
    // copy of the keyboard map (XkbDescPtr), which the layout owns from here.
    KeymapLayout(std::shared_ptr<Connection> connection, void* xkb, std::vector<unsigned char> keycodes);
    ~KeymapLayout();
    KeymapLayout(const KeymapLayout&) = delete;
    KeymapLayout& operator=(const KeymapLayout&) = delete;

    // How many characters fit at once.
    std::size_t room() const { return m_keycodes.size() * perKeycode; }
    const Place* placeOf(unsigned long keysym) const;
    // Whether the server may hold a character of ours on any keycode.
    bool holdsAny() const;

    // Maps keysyms (distinct, at most room()) onto the keycodes: control keys
    // and space on the first level (Shift+Tab, Shift+Return and Shift+Space
    // mean something else to many programs), then the most frequent first,
    // so that a short text needs no group and most of a long one the first
    // groups. An empty list gives the keycodes back empty. False, with
    // nothing mapped, where the server refused the change.
    bool write(const std::vector<unsigned long>& keysyms, const std::unordered_map<unsigned long, std::size_t>& frequency);

    // The keysym that types character: Return, Tab and BackSpace for their
    // control characters, Latin-1's own above ASCII, else the Unicode keysym;
    // lone surrogates type U+FFFD.
    static unsigned long keysymFor(const TypedCharacter& character);
    // A keysym this typist maps: a key that holds nothing else was ours.
    static bool isTypistKeysym(unsigned long keysym);

    // Sets keycode's symbols in the map copy xkb: count groups of two levels
    // (symbols holds 2·count), or no group at all. Notes the change in
    // changes (an XkbMapChangesRec).
    static bool setKeySymbols(void* xkb, unsigned char keycode, const unsigned long* symbols, int count, void* changes);

private:
    std::shared_ptr<Connection> m_connection;
    void* m_xkb;  // XkbDescPtr
    std::vector<unsigned char> m_keycodes;
    std::vector<std::array<unsigned long, perKeycode>> m_symbols;  // per keycode: [group * levels + level]
    std::unordered_map<unsigned long, Place> m_placeOf;            // keysym -> where it is mapped
    bool m_refusedBefore = false;
};

}  // namespace scriva::x11
