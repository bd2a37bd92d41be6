/*
 * Decides which character sits where on the spare keycodes and sends that part of the keyboard map
 * to the server. write() ranks the keysyms, spreads them over keycodes, groups and levels, records
 * each place for placeOf(), and then changes the server's map through setKeySymbols(). The symbols
 * and the places are kept apart on purpose: after a refused change no place may be used, yet
 * holdsAny() must still report what the server might hold. Each write() replaces the whole layout,
 * never a part of it.
 */
#include "keymap_layout.h"

#include "connection.h"
#include "error_trap.h"
#include "keyboard_log.h"

#include <algorithm>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace scriva::x11 {

namespace {

bool isControlKeysym(unsigned long keysym) {
    return keysym == XK_Return || keysym == XK_Tab || keysym == XK_BackSpace;
}

}  // namespace

// m_symbols is sized from the member m_keycodes, which is declared earlier and so already filled;
// the parameter has been moved from by then.
KeymapLayout::KeymapLayout(std::shared_ptr<Connection> connection, void* xkb, std::vector<unsigned char> keycodes)
    : m_connection(std::move(connection)), m_xkb(xkb), m_keycodes(std::move(keycodes)), m_symbols(m_keycodes.size()) {
    for (auto& symbols : m_symbols) symbols.fill(NoSymbol);
}

KeymapLayout::~KeymapLayout() { XkbFreeKeyboard(static_cast<XkbDescPtr>(m_xkb), 0, True); }

// Looks at the symbols and not at m_placeOf, which is empty after a refused write.
bool KeymapLayout::holdsAny() const {
    return std::any_of(m_symbols.begin(), m_symbols.end(), [](const auto& symbols) {
        return std::any_of(symbols.begin(), symbols.end(), [](unsigned long s) { return s != NoSymbol; });
    });
}

// The pointer holds until the next write(), which clears the map it points into.
const KeymapLayout::Place* KeymapLayout::placeOf(unsigned long keysym) const {
    const auto found = m_placeOf.find(keysym);
    return found == m_placeOf.end() ? nullptr : &found->second;
}

// Examples: é (U+00E9) gives 0xE9, the euro sign (U+20AC) gives 0x10020AC, and a plain a (U+0061)
// gives 0x1000061.
unsigned long KeymapLayout::keysymFor(const TypedCharacter& character) {
    const char32_t code = character.codePoint();
    if (code == U'\r' || code == U'\n') return XK_Return;
    if (code == U'\t') return XK_Tab;
    if (code == U'\b') return XK_BackSpace;
    // Xlib reads no Unicode keysym below U+0100 but ASCII's: the rest of
    // Latin-1 keeps its own keysyms, which no input method converts.
    if (code >= 0xA0 && code <= 0xFF) return code;
    if (code >= 0xD800 && code <= 0xDFFF) return 0x1000000 | 0xFFFD;  // no X keysym for a lone surrogate
    return 0x1000000 | code;
}

// NoSymbol counts as ours because a partly filled key has empty levels. The upper bound is
// 0x1000000 plus the last code point, 0x10FFFF.
bool KeymapLayout::isTypistKeysym(unsigned long keysym) {
    return keysym == NoSymbol || isControlKeysym(keysym) || (keysym >= 0xA0 && keysym <= 0xFF) ||
           (keysym >= 0x1000000 && keysym <= 0x110FFFF);
}

bool KeymapLayout::setKeySymbols(void* map, unsigned char keycode, const unsigned long* symbols, int count,
                                 void* changed) {
    auto* xkb = static_cast<XkbDescPtr>(map);
    auto* changes = static_cast<XkbMapChangesRec*>(changed);
    int types[XkbNumKbdGroups] = {XkbTwoLevelIndex, XkbTwoLevelIndex, XkbTwoLevelIndex, XkbTwoLevelIndex};
    // Emptied first: Xlib resizes a key that has groups by its actions, which
    // this copy of the map does not hold.
    if (XkbChangeTypesOfKey(xkb, keycode, 0, XkbAllGroupsMask, types, changes) != Success) return false;
    if (count > 0 && XkbChangeTypesOfKey(xkb, keycode, count, XkbAllGroupsMask, types, changes) != Success) {
        return false;
    }
    if (count > 0) {
        KeySym* syms = XkbResizeKeySyms(xkb, keycode, count * 2);
        if (!syms) return false;
        // XKB stores a key's symbols group by group, two levels each, the same order as m_symbols,
        // so 2 groups are simply its first 4 entries.
        std::copy(symbols, symbols + count * 2, syms);
    }
    if (!(changes->changed & XkbKeySymsMask)) {
        changes->first_key_sym = keycode;
        changes->num_key_syms = 1;
    } else {
        // A change record holds one unbroken range, so it is widened to take in the new key: first
        // 200 with count 1, joined by keycode 205, becomes first 200 with count 6, and 201 to 204
        // are sent along.
        const int first = std::min<int>(changes->first_key_sym, keycode);
        const int last = std::max<int>(changes->first_key_sym + changes->num_key_syms - 1, keycode);
        changes->first_key_sym = static_cast<KeyCode>(first);
        changes->num_key_syms = static_cast<unsigned char>(last - first + 1);
    }
    changes->changed |= XkbKeySymsMask;
    return true;
}

bool KeymapLayout::write(const std::vector<unsigned long>& keysyms,
                         const std::unordered_map<unsigned long, std::size_t>& frequency) {
    std::unordered_map<unsigned long, std::size_t> firstSeen;
    for (std::size_t i = 0; i < keysyms.size(); ++i) firstSeen[keysyms[i]] = i;
    const auto timesUsed = [&](unsigned long keysym) {
        const auto found = frequency.find(keysym);
        return found == frequency.end() ? std::size_t{0} : found->second;
    };
    std::vector<unsigned long> order = keysyms;
    auto rank = [&](unsigned long keysym) { return isControlKeysym(keysym) || keysym == 0x1000020 ? 0 : 1; };
    // Ties on rank and frequency fall back to the order in the list, so the same input gives the
    // same layout.
    std::stable_sort(order.begin(), order.end(), [&](unsigned long a, unsigned long b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (timesUsed(a) != timesUsed(b)) return timesUsed(a) > timesUsed(b);
        return firstSeen[a] < firstSeen[b];
    });

    m_placeOf.clear();
    for (auto& symbols : m_symbols) symbols.fill(NoSymbol);
    const std::size_t keys = m_keycodes.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // All first levels, group by group, before any second level.
        const std::size_t slot = i % (keys * groups);
        const std::size_t key = slot % keys;
        const int group = static_cast<int>(slot / keys), level = static_cast<int>(i / (keys * groups));
        m_symbols[key][static_cast<std::size_t>(group * levels + level)] = order[i];
        m_placeOf[order[i]] = Place{m_keycodes[key], group, level, 0};
    }
    std::vector<int> used(keys, 0);
    for (std::size_t key = 0; key < keys; ++key) {
        for (int group = 0; group < groups; ++group) {
            // Checking the first level is enough, because no second level is filled before all
            // first levels are. With 2 keycodes and 3 keysyms the keys hold 2 groups and 1.
            if (m_symbols[key][static_cast<std::size_t>(group * levels)] != NoSymbol) used[key] = group + 1;
        }
    }
    // A second pass, since a key's group count is known only once everything is placed.
    for (auto& [keysym, place] : m_placeOf) {
        const auto key = std::find(m_keycodes.begin(), m_keycodes.end(), place.keycode) - m_keycodes.begin();
        place.keyGroups = used[static_cast<std::size_t>(key)];
    }

    Display* display = m_connection->display();
    auto* xkb = static_cast<XkbDescPtr>(m_xkb);
    ErrorTrap trap(display);
    // A fresh copy first: the keys between ours go back to the server as they are now.
    bool written = XkbGetUpdatedMap(display, XkbKeyTypesMask | XkbKeySymsMask, xkb) == Success;
    XkbMapChangesRec changes{};
    for (std::size_t key = 0; written && key < keys; ++key) {
        written = setKeySymbols(xkb, m_keycodes[key], m_symbols[key].data(), used[key], &changes);
    }
    written = written && XkbChangeMap(display, xkb, &changes);
    // XkbChangeMap only reports that the request was sent; a refusal by the server comes as an X
    // error, which the trap catches.
    written = !trap.failed() && written;
    if (!written) {
        m_placeOf.clear();  // the symbols stay: the server may hold some of them
        if (!m_refusedBefore) qCWarning(lcKeyboard) << "The X server refused a keyboard map change; trying again.";
    }
    // Warns once per run of refusals: a success in between arms the warning again.
    m_refusedBefore = !written;
    return written;
}

}  // namespace scriva::x11
