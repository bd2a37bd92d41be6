#include "spare_keycode_typist.h"

#include "error_trap.h"
#include "keyboard_log.h"
#include "process_probe.h"

#include <algorithm>
#include <random>
#include <unordered_set>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace scriva::x11 {

namespace {

// How long after the last text the original keyboard map comes back.
constexpr std::chrono::milliseconds restoreAfterIdle(1000);

// How long a map change waits for the programs that were sent keys, and how
// often it looks at them meanwhile.
constexpr std::chrono::milliseconds lookAtReadersEvery(2);
constexpr std::chrono::milliseconds waitForReaders(5);
// A reader that is stopped, or never seen caught up, holds a text's map change at most this long.
constexpr std::chrono::seconds readerLimit(10);
// A map change that the server refused is tried again after this.
constexpr std::chrono::milliseconds retryRefusedMap(1000);

constexpr unsigned int shiftAndLock = ShiftMask | LockMask;

bool isControlKeysym(unsigned long keysym) {
    return keysym == XK_Return || keysym == XK_Tab || keysym == XK_BackSpace;
}

// A keysym this typist maps: a key that holds nothing else was ours.
bool isTypistKeysym(unsigned long keysym) {
    return keysym == NoSymbol || isControlKeysym(keysym) || (keysym >= 0xA0 && keysym <= 0xFF) ||
           (keysym >= 0x1000000 && keysym <= 0x110FFFF);
}

// One claim: a keycode, and the window and token of the copy that holds it.
struct Claim {
    unsigned long owner;
    unsigned long token;
    unsigned long keycode;
};

// A property of window in format 32 and of the given type, as a list; empty
// when there is none.
std::vector<unsigned long> longs(Display* display, Window window, Atom property, Atom type = XA_CARDINAL) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (property != None &&
        XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && actualType == type) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

// The claims in the root window's property: (owner, token, keycode) each.
std::vector<Claim> readClaims(Display* display, Atom property) {
    const std::vector<unsigned long> values = longs(display, DefaultRootWindow(display), property);
    std::vector<Claim> claims;
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
        claims.push_back({values[i], values[i + 1], values[i + 2]});
    }
    return claims;
}

void writeClaims(Display* display, Atom property, const std::vector<Claim>& claims) {
    if (claims.empty()) {
        XDeleteProperty(display, DefaultRootWindow(display), property);
        return;
    }
    std::vector<unsigned long> values;
    for (const Claim& claim : claims) values.insert(values.end(), {claim.owner, claim.token, claim.keycode});
    XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// Whether the copy that made a claim still runs: its window is there and
// carries its token. A window id alone is not enough: the server hands the
// ids of a closed connection to the next one.
bool ownerRuns(Display* display, const Claim& claim, Atom property) {
    ErrorTrap trap(display);
    const std::vector<unsigned long> token = longs(display, claim.owner, property);
    return !trap.failed() && token.size() == 1 && token[0] == claim.token;
}

// Sets keycode's symbols in xkb: `count` groups of two levels, or no group
// at all (a key no one uses). Notes the change in changes.
bool setKeySymbols(XkbDescPtr xkb, unsigned char keycode, const unsigned long* symbols, int count,
                   XkbMapChangesRec* changes) {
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
        std::copy(symbols, symbols + count * 2, syms);
    }
    if (!(changes->changed & XkbKeySymsMask)) {
        changes->first_key_sym = keycode;
        changes->num_key_syms = 1;
    } else {
        const int first = std::min<int>(changes->first_key_sym, keycode);
        const int last = std::max<int>(changes->first_key_sym + changes->num_key_syms - 1, keycode);
        changes->first_key_sym = static_cast<KeyCode>(first);
        changes->num_key_syms = static_cast<unsigned char>(last - first + 1);
    }
    changes->changed |= XkbKeySymsMask;
    return true;
}

}  // namespace

SpareKeycodeTypist::Opened SpareKeycodeTypist::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    ErrorTrap trap(display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    int opcode = 0, xkbEvent = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) ||
        !XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        XCloseDisplay(display);
        return {};
    }
    const Window root = DefaultRootWindow(display);
    const Atom property = XInternAtom(display, claimProperty, False);
    const Window owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const unsigned long token = std::random_device()();
    XChangeProperty(display, owner, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&token), 1);

    // Claims are read, checked and written while no other client runs.
    XGrabServer(display);
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    std::vector<Claim> claims;
    std::unordered_set<int> claimedByOthers;
    XkbMapChangesRec changes{};
    for (const Claim& claim : readClaims(display, property)) {
        const int keycode = static_cast<int>(claim.keycode);
        if (ownerRuns(display, claim, property)) {
            claimedByOthers.insert(keycode);
            claims.push_back(claim);
            continue;
        }
        // Left by a copy that ended without putting its keys back.
        if (!xkb || keycode < xkb->min_key_code || keycode > xkb->max_key_code) continue;
        const KeySym* syms = XkbKeySymsPtr(xkb, keycode);
        const int count = XkbKeyNumSyms(xkb, keycode);
        if (count > 0 && std::all_of(syms, syms + count, isTypistKeysym)) {
            setKeySymbols(xkb, static_cast<unsigned char>(keycode), nullptr, 0, &changes);
        }
    }
    if (xkb && changes.changed) XkbChangeMap(display, xkb, &changes);

    std::vector<unsigned char> spare;
    for (int keycode = xkb ? xkb->min_key_code : 1; xkb && keycode <= xkb->max_key_code; ++keycode) {
        if (XkbKeyNumSyms(xkb, keycode) == 0 && !claimedByOthers.contains(keycode)) {
            spare.push_back(static_cast<unsigned char>(keycode));
            claims.push_back({owner, token, static_cast<unsigned long>(keycode)});
        }
    }
    if (!spare.empty()) writeClaims(display, property, claims);
    XUngrabServer(display);
    XSync(display, False);

    if (spare.empty()) {
        if (xkb) XkbFreeKeyboard(xkb, 0, True);
        XCloseDisplay(display);
        return {nullptr, OpenFailure::NoFreeKeycode};
    }
    return {std::shared_ptr<SpareKeycodeTypist>(
        new SpareKeycodeTypist(display, xkb, xkbEvent, owner, std::move(spare)))};
}

SpareKeycodeTypist::SpareKeycodeTypist(_XDisplay* display, void* xkb, int xkbEventBase, unsigned long owner,
                                       std::vector<unsigned char> keycodes)
    : m_display(display),
      m_xkb(xkb),
      m_xkbEventBase(xkbEventBase),
      m_owner(owner),
      m_landing(display, [this] { readEvents(); }),
      m_keycodes(std::move(keycodes)),
      m_symbols(m_keycodes.size()) {
    for (auto& symbols : m_symbols) symbols.fill(NoSymbol);
    ErrorTrap trap(m_display);
    m_protocolsAtom = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_pingAtom = XInternAtom(m_display, "_NET_WM_PING", False);
    // Programs answer a ping by sending it to the root window, to those who
    // listen there: GTK to its substructure, Qt to its structure.
    XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask | SubstructureNotifyMask);
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] { restoreMapWhenCaughtUp(); });
}

SpareKeycodeTypist::~SpareKeycodeTypist() {
    ErrorTrap trap(m_display);
    // No time left to wait for the receiving programs: put everything back now.
    restoreLockedState();
    restoreMap();
    releaseClaim();
    XSync(m_display, False);
    XkbFreeKeyboard(static_cast<XkbDescPtr>(m_xkb), 0, True);
    XCloseDisplay(m_display);
}

void SpareKeycodeTypist::releaseClaim() {
    const Atom property = XInternAtom(m_display, claimProperty, False);
    XGrabServer(m_display);
    std::vector<Claim> claims = readClaims(m_display, property);
    std::erase_if(claims, [&](const Claim& claim) { return claim.owner == m_owner; });
    writeClaims(m_display, property, claims);
    XUngrabServer(m_display);
    XDestroyWindow(m_display, m_owner);
}

unsigned long SpareKeycodeTypist::keysymFor(const TypedCharacter& character) {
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

SpareKeycodeTypist::Text& SpareKeycodeTypist::track(std::span<const TypedCharacter> upcoming) {
    const TypedCharacter* end = upcoming.data() + upcoming.size();
    for (Text& text : m_texts) {
        if (text.end != end) continue;
        text.next = upcoming.data();
        return text;
    }
    // A text begins: the input-method servers of the moment will forward its keys.
    m_inputMethodServers = inputMethodServers();
    return m_texts.emplace_back(Text{upcoming.data(), end});
}

std::vector<unsigned long> SpareKeycodeTypist::nextPart(const Text& text, std::size_t room) const {
    // The distinct keysyms from the text's next character on, in order, as
    // far as they fit.
    std::vector<unsigned long> part;
    std::unordered_set<unsigned long> seen;
    for (const TypedCharacter* c = text.next; c != text.end; ++c) {
        const unsigned long keysym = keysymFor(*c);
        if (seen.contains(keysym)) continue;
        if (part.size() == room) break;
        seen.insert(keysym);
        part.push_back(keysym);
    }
    return part;
}

bool SpareKeycodeTypist::nextPartMapped(const Text& text) const {
    const auto part = nextPart(text, m_keycodes.size() * perKeycode);
    return std::all_of(part.begin(), part.end(), [&](unsigned long keysym) { return m_placeOf.contains(keysym); });
}

std::chrono::milliseconds SpareKeycodeTypist::delayBefore(std::span<const TypedCharacter> upcoming) {
    ErrorTrap trap(m_display);
    m_restoreTimer.stop();
    Text& text = track(upcoming);
    // A new map reaches the programs before its first key: until they have
    // handled its notice, they may still translate with the old one.
    if (m_mapUnseen) {
        if (!readersCaughtUp(Clock::now())) return waitForReaders;
        m_mapUnseen = false;
    }
    if (!text.mapped) text.mapped = nextPartMapped(text);
    if (text.mapped && m_placeOf.contains(keysymFor(upcoming.front()))) return std::chrono::milliseconds(0);

    // The map must change. Not while another text can still type with it,
    // nor while a key pressed with it may be unread.
    for (const Text& other : m_texts) {
        if (&other != &text && other.mapped && m_placeOf.contains(keysymFor(*other.next))) return waitForReaders;
    }
    const auto now = Clock::now();
    if (!readersCaughtUp(now)) return waitForReaders;

    // This text's next part first, then the others' as far as room remains.
    std::vector<unsigned long> keysyms;
    std::unordered_set<unsigned long> chosen;
    std::vector<const Text*> order{&text};
    for (const Text& other : m_texts) {
        if (&other != &text) order.push_back(&other);
    }
    for (const Text* each : order) {
        for (unsigned long keysym : nextPart(*each, m_keycodes.size() * perKeycode - keysyms.size())) {
            if (chosen.insert(keysym).second) keysyms.push_back(keysym);
        }
    }
    if (!writeMap(keysyms)) return retryRefusedMap;
    for (Text& each : m_texts) each.mapped = true;
    noteSent();
    m_mapUnseen = !readersCaughtUp(Clock::now());
    return m_mapUnseen ? waitForReaders : std::chrono::milliseconds(0);
}

bool SpareKeycodeTypist::writeMap(const std::vector<unsigned long>& keysyms) {
    // Control keys and space on the first level (Shift+Tab, Shift+Return and
    // Shift+Space mean something else to many programs), then the most
    // frequent characters first: a short text needs no group, most of a long
    // one the first groups.
    std::unordered_map<unsigned long, std::size_t> frequency, firstSeen;
    for (std::size_t i = 0; i < keysyms.size(); ++i) firstSeen[keysyms[i]] = i;
    for (const Text& text : m_texts) {
        for (const TypedCharacter* c = text.next; c != text.end; ++c) {
            const auto found = firstSeen.find(keysymFor(*c));
            if (found != firstSeen.end()) ++frequency[found->first];
        }
    }
    std::vector<unsigned long> order = keysyms;
    auto rank = [&](unsigned long keysym) { return isControlKeysym(keysym) || keysym == 0x1000020 ? 0 : 1; };
    std::stable_sort(order.begin(), order.end(), [&](unsigned long a, unsigned long b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (frequency[a] != frequency[b]) return frequency[a] > frequency[b];
        return firstSeen[a] < firstSeen[b];
    });

    m_placeOf.clear();
    for (auto& symbols : m_symbols) symbols.fill(NoSymbol);
    const std::size_t keys = m_keycodes.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // All first levels, group by group, before any second level.
        const std::size_t slot = i % (keys * groups);
        const Place place{slot % keys, static_cast<int>(slot / keys), static_cast<int>(i / (keys * groups))};
        m_symbols[place.key][static_cast<std::size_t>(place.group * levels + place.level)] = order[i];
        m_placeOf[order[i]] = place;
    }
    m_readers.clear();

    auto* xkb = static_cast<XkbDescPtr>(m_xkb);
    ErrorTrap trap(m_display);
    // A fresh copy first: the keys between ours go back to the server as they are now.
    bool written = XkbGetUpdatedMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, xkb) == Success;
    XkbMapChangesRec changes{};
    for (std::size_t key = 0; written && key < keys; ++key) {
        int used = 0;
        for (int group = 0; group < groups; ++group) {
            for (int level = 0; level < levels; ++level) {
                if (m_symbols[key][static_cast<std::size_t>(group * levels + level)] != NoSymbol) used = group + 1;
            }
        }
        written = setKeySymbols(xkb, m_keycodes[key], m_symbols[key].data(), used, &changes);
    }
    written = written && XkbChangeMap(m_display, xkb, &changes);
    written = !trap.failed() && written;
    if (!written) {
        m_placeOf.clear();
        if (!m_mapFailed) qCWarning(lcKeyboard) << "The X server refused a keyboard map change; trying again.";
    }
    m_mapFailed = !written;
    return written;
}

bool SpareKeycodeTypist::readersCaughtUp(Clock::time_point now) {
    if (m_lastSentAt == Clock::time_point{}) return true;
    readEvents();
    // Two round trips after the last key: the server has handled our keys by
    // the first answer, and by the second it has gone through the loop that
    // writes every program's events out.
    if (!m_deliveredAt) {
        XSync(m_display, False);
        XSync(m_display, False);
        m_deliveredAt = Clock::now();
    }
    bool all = true;
    for (auto& [pid, reader] : m_readers) {
        if (!reader.inputMethod) all = caughtUp(pid, reader, now) && all;
    }
    if (!all) return false;
    // What the programs forwarded to an input-method server has reached it
    // by the next two.
    if (!m_forwardedAt) {
        XSync(m_display, False);
        XSync(m_display, False);
        m_forwardedAt = Clock::now();
    }
    for (auto& [pid, reader] : m_readers) {
        if (reader.inputMethod) all = caughtUp(pid, reader, now) && all;
    }
    return all;
}

bool SpareKeycodeTypist::caughtUp(long pid, Reader& reader, Clock::time_point now) {
    if (reader.caughtUp) return true;
    // Its answer comes once it has handled every key before the ping.
    if (reader.pingWindow && !reader.pingSent) sendPing(reader);
    if (now - reader.lookedAt >= lookAtReadersEvery) {
        reader.lookedAt = Clock::now();
        const ProcessActivity activity = activityOf(pid);
        // One that answers no ping: asleep after every key reached it, it has
        // handled them all. Asleep again after one more round trip, so that
        // events the server had yet to write it (its connection full while it
        // was stopped) have not come meanwhile.
        const auto delivered = reader.inputMethod ? m_forwardedAt : m_deliveredAt;
        bool asleep = activity == ProcessActivity::Asleep && delivered && reader.lookedAt >= *delivered;
        if (asleep && !reader.pingWindow) {
            XSync(m_display, False);
            asleep = activityOf(pid) == ProcessActivity::Asleep;
        }
        reader.caughtUp = activity == ProcessActivity::Gone || (!reader.pingWindow && asleep);
    }
    // Only a text that waits is worth the risk; putting the map back can wait as long as it takes.
    if (reader.caughtUp || m_texts.empty() || now - m_lastSentAt < readerLimit) return reader.caughtUp;
    qCWarning(lcKeyboard) << "A program that was sent keys was not seen handling them within"
                          << readerLimit.count() << "s; the keyboard map changes all the same.";
    reader.caughtUp = true;
    return true;
}

void SpareKeycodeTypist::sendPing(Reader& reader) {
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = reader.pingWindow;
    ping.xclient.message_type = m_protocolsAtom;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(m_pingAtom);
    ping.xclient.data.l[1] = static_cast<long>(++m_lastPing);
    ping.xclient.data.l[2] = static_cast<long>(reader.pingWindow);
    XSendEvent(m_display, reader.pingWindow, False, NoEventMask, &ping);
    XFlush(m_display);
    reader.pingSent = m_lastPing;
}

std::optional<TypingBlock> SpareKeycodeTypist::blockedNow() {
    const std::optional<TypingBlock> block = m_landing.whyKeysWouldNotLand();
    // While typing waits, the user may type: their keys get their own state.
    if (block) restoreLockedState();
    return block;
}

std::vector<long> SpareKeycodeTypist::inputMethodServers() {
    // XIM servers announce themselves in the root window's XIM_SERVERS, each
    // as a selection that a window of theirs owns.
    std::vector<long> servers;
    const Atom property = XInternAtom(m_display, "XIM_SERVERS", True);
    for (const unsigned long selection : longs(m_display, DefaultRootWindow(m_display), property, XA_ATOM)) {
        const Window owner = XGetSelectionOwner(m_display, selection);
        if (owner == None) continue;
        if (const long pid = m_landing.clientProcess(owner); pid > 0) servers.push_back(pid);
    }
    return servers;
}

void SpareKeycodeTypist::readEvents() {
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        const auto* xkbEvent = reinterpret_cast<const XkbEvent*>(&event);
        if (event.type == m_xkbEventBase && xkbEvent->any.xkb_type == XkbStateNotify) {
            m_landing.noteHeldModifiers(xkbEvent->state.base_mods);
        } else if (event.type == ClientMessage && event.xclient.message_type == m_protocolsAtom &&
                   event.xclient.window == DefaultRootWindow(m_display)) {
            // A program's answer to a ping: it has handled every key sent before it.
            const auto answered = static_cast<unsigned long>(event.xclient.data.l[1]);
            for (auto& [pid, reader] : m_readers) {
                if (reader.pingSent == answered && answered != 0) reader.caughtUp = true;
            }
        }
    }
}

void SpareKeycodeTypist::setLockedState(const Place& place) {
    if (!m_userState) {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        m_userState = LockedState{state.locked_group, state.locked_mods & shiftAndLock};
        m_lockedState = *m_userState;
    }
    // The key's groups wrap: group g of a key with n groups is reached by any locked group g + k·n.
    int keyGroups = 0;
    for (int group = 0; group < groups; ++group) {
        if (m_symbols[place.key][static_cast<std::size_t>(group * levels)] != NoSymbol) keyGroups = group + 1;
    }
    if (keyGroups > 0 && m_lockedState.group % keyGroups != place.group) {
        XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned int>(place.group));
        m_lockedState.group = place.group;
    }
    // Shift picks the second level; Caps Lock must not change a letter's case.
    const unsigned int modifiers = place.level == 1 ? ShiftMask : 0;
    if (m_lockedState.shiftAndLock != modifiers) {
        XkbLockModifiers(m_display, XkbUseCoreKbd, shiftAndLock, modifiers);
        m_lockedState.shiftAndLock = modifiers;
    }
}

void SpareKeycodeTypist::restoreLockedState() {
    if (!m_userState) return;
    if (m_lockedState.group != m_userState->group) {
        XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned int>(m_userState->group));
    }
    if (m_lockedState.shiftAndLock != m_userState->shiftAndLock) {
        XkbLockModifiers(m_display, XkbUseCoreKbd, shiftAndLock, m_userState->shiftAndLock);
    }
    m_userState.reset();
    XFlush(m_display);
}

bool SpareKeycodeTypist::sendCharacter(const TypedCharacter& character) {
    ErrorTrap trap(m_display);
    const auto found = m_placeOf.find(keysymFor(character));
    if (found == m_placeOf.end()) return false;  // delayBefore answers zero only for mapped characters
    const Place& place = found->second;
    setLockedState(place);
    XTestFakeKeyEvent(m_display, m_keycodes[place.key], True, CurrentTime);
    XTestFakeKeyEvent(m_display, m_keycodes[place.key], False, CurrentTime);
    XFlush(m_display);
    noteSent();
    return true;
}

void SpareKeycodeTypist::noteSent() {
    // Everyone who may read what was just sent has to catch up before the
    // map changes again; what was seen before tells nothing.
    m_lastSentAt = Clock::now();
    m_deliveredAt.reset();
    m_forwardedAt.reset();
    for (auto& [pid, reader] : m_readers) {
        reader.caughtUp = false;
        reader.pingSent = 0;
    }
    for (long pid : m_inputMethodServers) m_readers[pid].inputMethod = true;
    if (const long pid = m_landing.focusProcess(); pid > 0) {
        m_readers[pid].pingWindow = m_landing.focusPingWindow();
    }
}

void SpareKeycodeTypist::textEnded(std::span<const TypedCharacter> text) {
    ErrorTrap trap(m_display);
    const TypedCharacter* end = text.data() + text.size();
    std::erase_if(m_texts, [&](const Text& each) { return each.end == end; });
    if (!m_texts.empty()) return;
    restoreLockedState();
    // The map later: the next dictated text often comes within a second and
    // finds its characters still mapped.
    m_restoreTimer.start(restoreAfterIdle);
}

void SpareKeycodeTypist::restoreMapWhenCaughtUp() {
    ErrorTrap trap(m_display);
    if (!m_texts.empty()) return;
    const auto now = Clock::now();
    if (!readersCaughtUp(now)) {
        // A program that stays behind is looked at less often after a while.
        m_restoreTimer.start(now - m_lastSentAt < readerLimit ? waitForReaders : std::chrono::milliseconds(1000));
        return;
    }
    restoreMap();
    XFlush(m_display);
}

void SpareKeycodeTypist::restoreMap() {
    const bool mapped = std::any_of(m_symbols.begin(), m_symbols.end(), [](const auto& symbols) {
        return std::any_of(symbols.begin(), symbols.end(), [](unsigned long s) { return s != NoSymbol; });
    });
    if (mapped) writeMap({});
    m_lastSentAt = {};
    m_mapUnseen = false;
}

}  // namespace scriva::x11
