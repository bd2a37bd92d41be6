#include "spare_keycode_typist.h"

#include <algorithm>
#include <unordered_set>

#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace scriva::x11 {

namespace {

// How far ahead the mapping looks; keeps the work per character small in long texts.
constexpr std::size_t lookahead = 256;

// How long after the last key the original keyboard mapping comes back.
constexpr std::chrono::milliseconds restoreAfterIdle(1000);

// The longest a receiving program that keeps a thread busy holds on to a
// keycode it was sent; and how often its threads are looked at meanwhile.
constexpr std::chrono::milliseconds busyTargetLimit(3000);
constexpr std::chrono::milliseconds lookAtTargetEvery(2);
constexpr std::chrono::milliseconds waitForTarget(5);

// Xlib's default error handler ends the process. A refused mapping change
// must not take the program down: it is caught here and the keyboard map
// written the plain way instead.
bool mappingRefused = false;
int noteRefusal(Display*, XErrorEvent*) {
    mappingRefused = true;
    return 0;
}

std::chrono::milliseconds until(SpareKeycodeTypist::Clock::time_point when,
                                SpareKeycodeTypist::Clock::time_point now) {
    // Rounded up, so that waiting the answer is always enough.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(when - now), std::chrono::milliseconds(1));
}

}  // namespace

std::shared_ptr<SpareKeycodeTypist> SpareKeycodeTypist::open(std::chrono::milliseconds settle) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int keysymsPerKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                          maxKeycode - minKeycode + 1, &keysymsPerKeycode);
    std::vector<unsigned char> spare;
    for (int keycode = minKeycode; keysyms && keycode <= maxKeycode; ++keycode) {
        const KeySym* row = keysyms + (keycode - minKeycode) * keysymsPerKeycode;
        if (std::all_of(row, row + keysymsPerKeycode, [](KeySym s) { return s == NoSymbol; })) {
            spare.push_back(static_cast<unsigned char>(keycode));
        }
    }
    if (keysyms) XFree(keysyms);
    if (spare.empty()) {
        XCloseDisplay(display);
        return nullptr;
    }
    int opcode = 0, xkbEvent = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    XkbDescPtr xkb = nullptr;
    if (XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    }
    return std::shared_ptr<SpareKeycodeTypist>(
        new SpareKeycodeTypist(display, xkb, xkbEvent, spare, std::max(keysymsPerKeycode, 2), settle));
}

SpareKeycodeTypist::SpareKeycodeTypist(_XDisplay* display, void* xkb, int xkbEventBase,
                                       const std::vector<unsigned char>& spare, int keysymsPerKeycode,
                                       std::chrono::milliseconds settle)
    : m_display(display),
      m_xkb(xkb),
      m_xkbEventBase(xkbEventBase),
      m_keysymsPerKeycode(keysymsPerKeycode),
      m_settle(settle) {
    if (m_xkb) {
        // The modifiers held come as events: asked before every character,
        // they then cost no round trip to the server.
        XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask, XkbModifierBaseMask);
        XkbStateRec state{};
        if (XkbGetState(m_display, XkbUseCoreKbd, &state) == Success) m_baseModifiers = state.base_mods;
    }
    for (unsigned char keycode : spare) m_slots.push_back(Slot{keycode});
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] { restoreWhenSettled(); });
}

SpareKeycodeTypist::~SpareKeycodeTypist() {
    // No time left to let the last keys settle: put the mapping back now.
    restoreNow();
    XSync(m_display, False);
    if (m_xkb) XkbFreeKeyboard(static_cast<XkbDescPtr>(m_xkb), 0, True);
    XCloseDisplay(m_display);
}

unsigned long SpareKeycodeTypist::keysymFor(const TypedCharacter& character) {
    const char32_t code = character.codePoint();
    if (code == U'\r' || code == U'\n') return XK_Return;
    if (code == U'\t') return XK_Tab;
    if (code == U'\b') return XK_BackSpace;
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) return code;  // Latin-1 keysyms
    if (code >= 0xD800 && code <= 0xDFFF) return 0x1000000 | 0xFFFD;  // no X keysym for a lone surrogate
    return 0x1000000 | code;
}

SpareKeycodeTypist::Clock::time_point SpareKeycodeTypist::reusableAt(const Slot& slot) const {
    if (slot.keysym == NoSymbol) return {};
    // Its last press must have reached the receiving program; and a character
    // mapped for later is kept for it, unless nobody came for it (another
    // text that ended or failed).
    Clock::time_point at = slot.lastPressAt + m_settle;
    if (slot.waitingForFirstPress) at = std::max(at, slot.mappedAt + 4 * m_settle);
    return at;
}

std::chrono::milliseconds SpareKeycodeTypist::delayBefore(std::span<const TypedCharacter> upcoming) {
    m_restoreTimer.stop();
    const auto now = Clock::now();
    mapUpcoming(upcoming, now);
    const auto found = m_slotOf.find(keysymFor(upcoming.front()));
    if (found != m_slotOf.end()) {
        const Slot& slot = m_slots[found->second];
        if (now - slot.mappedAt < m_settle) return until(slot.mappedAt + m_settle, now);
        return std::chrono::milliseconds(0);
    }
    // No keycode free yet: wait for the first that will be, or, when their
    // time has come, for the receiving program to catch up.
    Clock::time_point first = Clock::time_point::max();
    for (const Slot& slot : m_slots) first = std::min(first, reusableAt(slot));
    return first <= now ? waitForTarget : until(first, now);
}

std::size_t SpareKeycodeTypist::mappingHorizon() const {
    // How many characters are typed within a settle and a half at the recent
    // pace: those must be mapped by now. At full speed, as many as there are keycodes.
    const auto window = m_settle + m_settle / 2;
    if (m_pace.count() <= 0) return m_slots.size();
    const auto characters = static_cast<std::size_t>(window / m_pace) + 1;
    return std::clamp<std::size_t>(characters, 2, std::max<std::size_t>(m_slots.size(), 2));
}

void SpareKeycodeTypist::mapUpcoming(std::span<const TypedCharacter> upcoming, Clock::time_point now) {
    // Nothing to do while every character within the horizon is mapped; else
    // map those of twice the horizon, so that changes come in batches.
    const std::size_t horizon = mappingHorizon();
    bool due = false;
    for (std::size_t i = 0; i < std::min(upcoming.size(), horizon) && !due; ++i) {
        due = !m_slotOf.contains(keysymFor(upcoming[i]));
    }
    if (!due) return;

    // Walk the coming characters in order. Each one not mapped yet takes a
    // free keycode, the longest unpressed first; a keycode whose character
    // comes up before this one is not free. Stop at the first character that
    // finds none, so that keycodes go to the characters needed first.
    std::unordered_set<unsigned long> needed;
    std::vector<std::size_t> changed;
    const std::size_t end = std::min({upcoming.size(), 2 * horizon, lookahead});
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned long keysym = keysymFor(upcoming[i]);
        if (!needed.insert(keysym).second || m_slotOf.contains(keysym)) continue;
        std::size_t best = m_slots.size();
        for (std::size_t s = 0; s < m_slots.size(); ++s) {
            const Slot& slot = m_slots[s];
            if (reusableAt(slot) > now || needed.contains(slot.keysym) || !caughtUp(slot, now)) continue;
            if (best == m_slots.size() || slot.lastPressAt < m_slots[best].lastPressAt) best = s;
        }
        if (best == m_slots.size()) break;
        Slot& slot = m_slots[best];
        if (slot.keysym != NoSymbol) m_slotOf.erase(slot.keysym);
        slot.keysym = keysym;
        slot.mappedAt = now;
        slot.waitingForFirstPress = true;
        m_slotOf[keysym] = best;
        changed.push_back(best);
    }
    if (!changed.empty()) {
        writeSlots(changed);
        XFlush(m_display);
    }
}

void SpareKeycodeTypist::writeSlots(const std::vector<std::size_t>& changed) {
    // Receiving programs fetch the keyboard map again on every change, so a
    // batch is one change where XKB allows it, however scattered its keycodes.
    mappingRefused = false;
    const auto previousHandler = XSetErrorHandler(noteRefusal);
    const bool written = writeSlotsThroughXkb(changed);
    XSync(m_display, False);
    if (!written || mappingRefused) {
        writeSlotsThroughCore(changed);
        XSync(m_display, False);
    }
    XSetErrorHandler(previousHandler);
}

bool SpareKeycodeTypist::writeSlotsThroughXkb(const std::vector<std::size_t>& changed) {
    auto* xkb = static_cast<XkbDescPtr>(m_xkb);
    // Fresh copy first: the keys between ours go back to the server as they are now.
    if (!xkb || XkbGetUpdatedMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, xkb) != Success) return false;
    XkbMapChangesRec changes{};
    int firstKey = 255, lastKey = 0;
    for (std::size_t s : changed) {
        const Slot& slot = m_slots[s];
        // One group of one level: neither Shift nor the active group changes
        // the symbol. A freed keycode goes back to having no group at all.
        int types[XkbNumKbdGroups] = {XkbOneLevelIndex};
        const int groups = slot.keysym == NoSymbol ? 0 : 1;
        if (XkbChangeTypesOfKey(xkb, slot.keycode, groups, XkbGroup1Mask, types, &changes) != Success) return false;
        if (groups == 1) {
            KeySym* syms = XkbResizeKeySyms(xkb, slot.keycode, 1);
            if (!syms) return false;
            syms[0] = slot.keysym;
        }
        firstKey = std::min<int>(firstKey, slot.keycode);
        lastKey = std::max<int>(lastKey, slot.keycode);
    }
    changes.changed |= XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(firstKey);
    changes.num_key_syms = static_cast<unsigned char>(lastKey - firstKey + 1);
    return XkbChangeMap(m_display, xkb, &changes);
}

void SpareKeycodeTypist::writeSlotsThroughCore(const std::vector<std::size_t>& changed) {
    // One change per run of consecutive keycodes. The symbol fills both shift
    // levels of the first group, so Shift makes no difference; other groups
    // fall back to the first, so the active layout makes none either.
    std::vector<std::size_t> order = changed;
    std::sort(order.begin(), order.end());
    std::size_t start = 0;
    while (start < order.size()) {
        std::size_t end = start + 1;
        while (end < order.size() && m_slots[order[end]].keycode == m_slots[order[end - 1]].keycode + 1) ++end;
        std::vector<KeySym> rows(static_cast<std::size_t>(m_keysymsPerKeycode) * (end - start), NoSymbol);
        for (std::size_t i = start; i < end; ++i) {
            KeySym* row = rows.data() + (i - start) * static_cast<std::size_t>(m_keysymsPerKeycode);
            row[0] = row[1] = m_slots[order[i]].keysym;
        }
        XChangeKeyboardMapping(m_display, m_slots[order[start]].keycode, m_keysymsPerKeycode, rows.data(),
                               static_cast<int>(end - start));
        start = end;
    }
}

std::optional<TypingBlock> SpareKeycodeTypist::blockedNow() {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    if (focus == None) return TypingBlock::NoFocus;
    const Window root = DefaultRootWindow(m_display);
    if (focus == PointerRoot || focus == root) {
        // Keys go to the window under the pointer: none when it is over the desktop.
        Window pointerRoot = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask);
        if (child == None) return TypingBlock::NoFocus;
        focus = child;
    }
    m_focusPid = focusProcess(focus);
    if (m_focusPid == static_cast<long>(getpid())) return TypingBlock::OwnWindow;
    if (modifierHeld()) return TypingBlock::ModifierHeld;
    return std::nullopt;
}

namespace {

// A text property of window, or empty.
std::string textProperty(Display* display, Window window, Atom property) {
    XTextProperty text{};
    if (!XGetTextProperty(display, window, &text, property) || !text.value) return {};
    std::string value(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return value;
}

}  // namespace

long SpareKeycodeTypist::focusProcess(unsigned long focus) {
    if (focus == m_lastFocus) return m_focusPid;
    // The first window on the way up to the root that names its process
    // (_NET_WM_PID, set on top-level windows by Qt, GTK, xterm...) tells,
    // when it runs on this computer (WM_CLIENT_MACHINE).
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(m_display);
    long pid = 0;
    for (Window window = focus; window != None && window != root;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool named = XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data) == Success &&
                           data && format == 32 && count == 1;
        if (named) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        if (named) {
            char host[256] = {};
            gethostname(host, sizeof host - 1);
            if (textProperty(m_display, window, XA_WM_CLIENT_MACHINE) != host) pid = 0;
            break;
        }
        Window parentRoot = None, parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(m_display, window, &parentRoot, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        window = parent;
    }
    m_lastFocus = focus;
    return pid;
}

SpareKeycodeTypist::Activity SpareKeycodeTypist::activityOf(long pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (!directory) return Activity::Gone;
    bool busy = false, stopped = false;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        const int file = ::open((tasks + '/' + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;  // the thread has just ended
        char stat[512];
        const ssize_t length = ::read(file, stat, sizeof stat - 1);
        ::close(file);
        if (length <= 0) continue;
        stat[length] = 0;
        // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
        const char* nameEnd = std::strrchr(stat, ')');
        const char state = nameEnd && nameEnd[1] == ' ' ? nameEnd[2] : 'R';
        if (state == 'T' || state == 't') stopped = true;
        else if (state != 'S' && state != 'I' && state != 'Z' && state != 'X') busy = true;  // R, D, ...
    }
    closedir(directory);
    return stopped ? Activity::Stopped : busy ? Activity::Busy : Activity::Asleep;
}

bool SpareKeycodeTypist::caughtUp(const Slot& slot, Clock::time_point now) {
    if (slot.pressedFor == 0 || slot.lastPressAt == Clock::time_point{}) return true;
    Progress& progress = m_progress[slot.pressedFor];
    // Seen asleep a settle after the press: by then the press was waiting in
    // its connection, and a program asleep has read everything there.
    const auto seenAfter = slot.lastPressAt + m_settle;
    if (progress.caughtUpAt >= seenAfter) return true;
    if (now - progress.lookedAt >= lookAtTargetEvery) {
        progress.lookedAt = now;
        const Activity activity = activityOf(slot.pressedFor);
        progress.stopped = activity == Activity::Stopped;
        if (activity == Activity::Asleep || activity == Activity::Gone) progress.caughtUpAt = now;
    }
    if (progress.caughtUpAt >= seenAfter) return true;
    return !progress.stopped && now - slot.lastPressAt >= busyTargetLimit;
}

bool SpareKeycodeTypist::modifierHeld() {
    if (m_xkb) {
        // Lock (Caps Lock) changes nothing while its key is down.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const auto* xkbEvent = reinterpret_cast<const XkbEvent*>(&event);
            if (event.type == m_xkbEventBase && xkbEvent->any.xkb_type == XkbStateNotify) {
                m_baseModifiers = xkbEvent->state.base_mods;
            }
        }
        return (m_baseModifiers & ~LockMask) != 0;
    }
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    XModifierKeymap* modifiers = XGetModifierMapping(m_display);
    if (!modifiers) return false;
    bool held = false;
    // Shift, Control and Mod1-Mod5 (Alt, AltGr, the logo keys...); Lock and
    // the lock keys themselves change nothing while they are down.
    for (int index : {ShiftMapIndex, ControlMapIndex, Mod1MapIndex, Mod2MapIndex, Mod3MapIndex, Mod4MapIndex,
                      Mod5MapIndex}) {
        for (int k = 0; k < modifiers->max_keypermod && !held; ++k) {
            const KeyCode keycode = modifiers->modifiermap[index * modifiers->max_keypermod + k];
            if (keycode == 0 || !(keys[keycode / 8] & (1 << (keycode % 8)))) continue;
            const KeySym keysym = XkbKeycodeToKeysym(m_display, keycode, 0, 0);
            held = keysym != XK_Num_Lock && keysym != XK_Caps_Lock && keysym != XK_Shift_Lock &&
                   keysym != XK_Scroll_Lock;
        }
    }
    XFreeModifiermap(modifiers);
    return held;
}

bool SpareKeycodeTypist::sendCharacter(const TypedCharacter& character) {
    const auto found = m_slotOf.find(keysymFor(character));
    if (found == m_slotOf.end()) return false;  // delayBefore answers zero only for mapped characters
    Slot& slot = m_slots[found->second];
    XTestFakeKeyEvent(m_display, slot.keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, slot.keycode, False, CurrentTime);
    XFlush(m_display);
    const auto now = Clock::now();
    slot.lastPressAt = now;
    slot.waitingForFirstPress = false;
    slot.pressedFor = m_focusPid;
    // The pace, smoothed; a gap longer than a settle (a new text) starts afresh.
    const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastSendAt);
    m_pace = gap > m_settle ? std::chrono::microseconds(0) : (3 * m_pace + gap) / 4;
    m_lastSendAt = now;
    return true;
}

void SpareKeycodeTypist::textEnded() {
    // Late: a busy receiving program may still be working through the last
    // keys, and the next dictated text often comes within a second and finds
    // its characters still mapped.
    m_restoreTimer.start(restoreAfterIdle);
}

void SpareKeycodeTypist::restoreWhenSettled() {
    const auto now = Clock::now();
    Clock::time_point lastPress{};
    for (const Slot& slot : m_slots) lastPress = std::max(lastPress, slot.lastPressAt);
    if (now - lastPress < restoreAfterIdle) {
        m_restoreTimer.start(until(lastPress + restoreAfterIdle, now));
        return;
    }
    // Not while a receiving program may still read keys with our mapping.
    for (const Slot& slot : m_slots) {
        if (slot.keysym != NoSymbol && !caughtUp(slot, now)) {
            m_restoreTimer.start(m_settle);
            return;
        }
    }
    restoreNow();
    XFlush(m_display);
}

void SpareKeycodeTypist::restoreNow() {
    std::vector<std::size_t> changed;
    for (std::size_t s = 0; s < m_slots.size(); ++s) {
        Slot& slot = m_slots[s];
        if (slot.keysym == NoSymbol) continue;
        slot.keysym = NoSymbol;
        slot.waitingForFirstPress = false;
        changed.push_back(s);
    }
    m_slotOf.clear();
    if (!changed.empty()) writeSlots(changed);
}

}  // namespace scriva::x11
