/*
 * Reserves the unused keycodes of the X keyboard map for one process and gives them up again.
 * make() sets up a window with a random token, then under a server grab sorts the claims in the
 * root property into live and left over, empties the left-over keycodes and claims each keycode
 * without symbols. The destructor takes this owner's claims out again. Both rewrite the whole
 * property from what they have just read, so the read and the write must share one grab, or a
 * claim made in between would be lost.
 */
#include "keycode_claim.h"

#include "client_id.h"
#include "connection.h"
#include "error_trap.h"
#include "keymap_layout.h"
#include "window_property.h"

#include <algorithm>
#include <random>
#include <unordered_set>

#include <unistd.h>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace scriva::x11 {

namespace {

// One claim: a keycode, and the window and token of the copy that holds it.
struct Claim {
    unsigned long owner;
    unsigned long token;
    unsigned long keycode;
};

std::vector<Claim> readClaims(Connection& connection) {
    const auto property = readProperty(connection.display(), connection.root(),
                                       connection.atom(KeycodeClaim::property), XA_CARDINAL);
    const std::vector<unsigned long> values = property ? property->longs() : std::vector<unsigned long>{};
    std::vector<Claim> claims;
    // Only whole triples count: 7 values give the claims at 0 and 3, and the seventh is dropped
    // because 6 + 3 is more than 7.
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) claims.push_back({values[i], values[i + 1], values[i + 2]});
    return claims;
}

void writeClaims(Connection& connection, const std::vector<Claim>& claims) {
    const Atom property = connection.atom(KeycodeClaim::property);
    if (claims.empty()) {
        XDeleteProperty(connection.display(), connection.root(), property);
        return;
    }
    std::vector<unsigned long> values;
    for (const Claim& claim : claims) values.insert(values.end(), {claim.owner, claim.token, claim.keycode});
    // Format 32 makes Xlib take an array of longs, whatever their size, and the length counts
    // items: two claims are 6.
    XChangeProperty(connection.display(), connection.root(), property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// Whether another running copy holds the claim: its window is there, carries
// its token, and belongs to another process. A window id alone is not
// enough: the server hands the ids of a closed connection to the next one.
bool heldByAnotherCopy(Connection& connection, const Claim& claim) {
    Display* display = connection.display();
    // The owner window may be gone, and reading it then raises BadWindow, which Xlib's default
    // handler answers by ending the program.
    ErrorTrap trap(display);
    const auto token = readProperty(display, claim.owner, connection.atom(KeycodeClaim::property), XA_CARDINAL);
    const std::vector<unsigned long> values = token ? token->longs() : std::vector<unsigned long>{};
    if (trap.failed() || values.size() != 1 || values[0] != claim.token) return false;
    // Any process id but ours counts as another copy, even 0.
    return clientOf(display, claim.owner).pid != static_cast<long>(getpid());
}

}  // namespace

KeycodeClaim::Made KeycodeClaim::make(std::shared_ptr<Connection> connection) {
    Display* display = connection->display();
    ErrorTrap trap(display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    int opcode = 0, xkbEvent = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) ||
        !XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        return {};
    }
    const Atom property = connection->atom(KeycodeClaim::property);
    // The window is never mapped. It only carries the token, and the server destroys it when the
    // connection closes, so a killed copy's claim can be told from a live one.
    const Window owner = XCreateSimpleWindow(display, connection->root(), 0, 0, 1, 1, 0, 0, 0);
    const unsigned long token = std::random_device()();
    XChangeProperty(display, owner, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&token), 1);

    // Claims are read, checked and written while no other client runs.
    XGrabServer(display);
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    std::vector<Claim> claims;
    std::unordered_set<int> claimedByOthers;
    XkbMapChangesRec changes{};
    for (const Claim& claim : readClaims(*connection)) {
        const int keycode = static_cast<int>(claim.keycode);
        if (heldByAnotherCopy(*connection, claim)) {
            claimedByOthers.insert(keycode);
            claims.push_back(claim);
            continue;
        }
        // Left by a copy that ended without putting its keys back.
        if (!xkb || keycode < xkb->min_key_code || keycode > xkb->max_key_code) continue;
        const KeySym* syms = XkbKeySymsPtr(xkb, keycode);
        const int count = XkbKeyNumSyms(xkb, keycode);
        // One foreign symbol, such as a function key's, means the keycode has been given another
        // use since: it keeps its symbols, and the loop below then does not take it as spare.
        if (count > 0 && std::all_of(syms, syms + count, KeymapLayout::isTypistKeysym)) {
            KeymapLayout::setKeySymbols(xkb, static_cast<unsigned char>(keycode), nullptr, 0, &changes);
        }
    }
    if (xkb && changes.changed) XkbChangeMap(display, xkb, &changes);

    std::vector<unsigned char> spare;
    for (int keycode = xkb ? xkb->min_key_code : 1; xkb && keycode <= xkb->max_key_code; ++keycode) {
        // Having no symbols is not enough: another copy's keycode is empty too until that copy
        // maps something to it.
        if (XkbKeyNumSyms(xkb, keycode) == 0 && !claimedByOthers.contains(keycode)) {
            spare.push_back(static_cast<unsigned char>(keycode));
            claims.push_back({owner, token, static_cast<unsigned long>(keycode)});
        }
    }
    // Kept claims and new ones go out together; left-over claims vanish because they were not
    // copied into the list.
    if (!spare.empty()) writeClaims(*connection, claims);
    XUngrabServer(display);
    XSync(display, False);

    if (spare.empty()) {
        // No layout will own the map copy on this path, so it is freed here. A failed XkbGetMap
        // ends up here too, since the loop above then finds nothing.
        if (xkb) XkbFreeKeyboard(xkb, 0, True);
        XDestroyWindow(display, owner);
        XFlush(display);
        return {nullptr, nullptr, Failure::NoFreeKeycode};
    }
    // The map copy passes to the caller, already without the symbols of the left-over keycodes.
    return {std::unique_ptr<KeycodeClaim>(new KeycodeClaim(std::move(connection), owner, std::move(spare))), xkb};
}

KeycodeClaim::KeycodeClaim(std::shared_ptr<Connection> connection, unsigned long owner,
                           std::vector<unsigned char> keycodes)
    : m_connection(std::move(connection)), m_owner(owner), m_keycodes(std::move(keycodes)) {}

// Only the claim is withdrawn here. Symbols still mapped on the keycodes stay in the server's map;
// KeymapLayout::write() with an empty list is what removes them.
KeycodeClaim::~KeycodeClaim() {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    XGrabServer(display);
    std::vector<Claim> claims = readClaims(*m_connection);
    std::erase_if(claims, [&](const Claim& claim) { return claim.owner == m_owner; });
    writeClaims(*m_connection, claims);
    XUngrabServer(display);
    XDestroyWindow(display, m_owner);
    XSync(display, False);
}

}  // namespace scriva::x11
