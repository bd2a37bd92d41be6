#include "spare_keycode_typist.h"

#include "connection.h"
#include "error_trap.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace scriva::x11 {

namespace {

// How long after the last text the original keyboard map comes back.
constexpr std::chrono::milliseconds restoreAfterIdle(1000);
// How often a map change looks again at the programs that were sent keys.
constexpr std::chrono::milliseconds waitForReaders(5);
// A map change that the server refused is tried again after this.
constexpr std::chrono::milliseconds retryRefusedMap(1000);
// A program that stays behind is looked at this often once it has been a while.
constexpr std::chrono::seconds lookAtLaggardsEvery(1);
constexpr std::chrono::seconds laggardAfter(10);

}  // namespace

SpareKeycodeTypist::Opened SpareKeycodeTypist::open(std::shared_ptr<Connection> connection) {
    KeycodeClaim::Made made = KeycodeClaim::make(connection);
    if (!made.claim) return {nullptr, made.failure};
    return {std::shared_ptr<SpareKeycodeTypist>(
        new SpareKeycodeTypist(std::move(connection), std::move(made.claim), made.xkb))};
}

SpareKeycodeTypist::SpareKeycodeTypist(std::shared_ptr<Connection> connection, std::unique_ptr<KeycodeClaim> claim,
                                       void* xkb)
    : m_connection(connection),
      m_claim(std::move(claim)),
      m_layout(connection, xkb, m_claim->keycodes()),
      m_lockedState(connection),
      m_readers(connection),
      m_landing(connection) {
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] { restoreMapWhenCaughtUp(); });
}

SpareKeycodeTypist::~SpareKeycodeTypist() {
    ErrorTrap trap(m_connection->display());
    m_lockedState.giveBack();
    restoreMap();
    XSync(m_connection->display(), False);
}

SpareKeycodeTypist::Text& SpareKeycodeTypist::track(std::span<const TypedCharacter> upcoming) {
    const TypedCharacter* end = upcoming.data() + upcoming.size();
    for (Text& text : m_texts) {
        if (text.end != end) continue;
        text.next = upcoming.data();
        return text;
    }
    m_readers.textBegins();
    return m_texts.emplace_back(Text{upcoming.data(), end});
}

std::vector<unsigned long> SpareKeycodeTypist::nextPart(const Text& text, std::size_t room) const {
    // The distinct keysyms from the text's next character on, in order, as
    // far as they fit.
    std::vector<unsigned long> part;
    std::unordered_set<unsigned long> seen;
    for (const TypedCharacter* c = text.next; c != text.end; ++c) {
        const unsigned long keysym = KeymapLayout::keysymFor(*c);
        if (seen.contains(keysym)) continue;
        if (part.size() == room) break;
        seen.insert(keysym);
        part.push_back(keysym);
    }
    return part;
}

bool SpareKeycodeTypist::nextPartMapped(const Text& text) const {
    const auto part = nextPart(text, m_layout.room());
    return std::all_of(part.begin(), part.end(), [&](unsigned long keysym) { return m_layout.placeOf(keysym); });
}

std::chrono::milliseconds SpareKeycodeTypist::delayBefore(std::span<const TypedCharacter> upcoming) {
    ErrorTrap trap(m_connection->display());
    m_restoreTimer.stop();
    Text& text = track(upcoming);
    // A new map reaches the programs before its first key: until they have
    // handled its notice, they may still translate with the old one.
    if (m_mapUnseen) {
        if (!m_readers.caughtUp(true)) return waitForReaders;
        m_mapUnseen = false;
    }
    const auto mappedNow = [&](const TypedCharacter& c) { return m_layout.placeOf(KeymapLayout::keysymFor(c)); };
    if (!text.mapped) text.mapped = nextPartMapped(text);
    if (text.mapped && mappedNow(upcoming.front())) return std::chrono::milliseconds(0);

    // The map must change. Not while another text can still type with it,
    // nor while a key pressed with it may be unread.
    for (const Text& other : m_texts) {
        if (&other != &text && other.mapped && mappedNow(*other.next)) return waitForReaders;
    }
    if (!m_readers.caughtUp(true)) return waitForReaders;
    if (!remap(text)) return retryRefusedMap;
    for (Text& each : m_texts) each.mapped = true;
    noteSent();
    m_mapUnseen = !m_readers.caughtUp(true);
    return m_mapUnseen ? waitForReaders : std::chrono::milliseconds(0);
}

bool SpareKeycodeTypist::remap(const Text& first) {
    // This text's next part first, then the others' as far as room remains.
    std::vector<unsigned long> keysyms;
    std::unordered_set<unsigned long> chosen;
    std::vector<const Text*> order{&first};
    for (const Text& other : m_texts) {
        if (&other != &first) order.push_back(&other);
    }
    for (const Text* each : order) {
        for (unsigned long keysym : nextPart(*each, m_layout.room() - keysyms.size())) {
            if (chosen.insert(keysym).second) keysyms.push_back(keysym);
        }
    }
    // How often each is still to be typed: the most frequent go on the first groups.
    std::unordered_map<unsigned long, std::size_t> frequency;
    for (const Text& text : m_texts) {
        for (const TypedCharacter* c = text.next; c != text.end; ++c) {
            const unsigned long keysym = KeymapLayout::keysymFor(*c);
            if (chosen.contains(keysym)) ++frequency[keysym];
        }
    }
    m_readers.mapChanged();
    return m_layout.write(keysyms, frequency);
}

std::optional<TypingBlock> SpareKeycodeTypist::blockedNow() {
    const std::optional<TypingBlock> block = m_landing.whyKeysWouldNotLand();
    // While typing waits, the user may type: their keys get their own state.
    if (block) m_lockedState.giveBack();
    return block;
}

KeysSent SpareKeycodeTypist::sendCharacter(const TypedCharacter& character) {
    Display* display = m_connection->display();
    ErrorTrap trap(display);
    const KeymapLayout::Place* place = m_layout.placeOf(KeymapLayout::keysymFor(character));
    if (!place) return KeysSent::Refused;  // delayBefore answers zero only for mapped characters
    XGrabServer(display);
    if (!m_landing.stillLands()) {
        XUngrabServer(display);
        XFlush(display);
        return KeysSent::TargetMoved;
    }
    m_lockedState.lockFor(place->group, place->level, place->keyGroups);
    XTestFakeKeyEvent(display, place->keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, place->keycode, False, CurrentTime);
    XUngrabServer(display);
    XFlush(display);
    noteSent();
    return KeysSent::Yes;
}

void SpareKeycodeTypist::noteSent() {
    m_readers.noteSent(m_landing.focusProcess(), m_landing.focusPingWindow());
}

void SpareKeycodeTypist::textEnded(std::span<const TypedCharacter> text) {
    ErrorTrap trap(m_connection->display());
    const TypedCharacter* end = text.data() + text.size();
    std::erase_if(m_texts, [&](const Text& each) { return each.end == end; });
    if (!m_texts.empty()) return;
    m_lockedState.giveBack();
    // The map later: the next dictated text often comes within a second and
    // finds its characters still mapped.
    m_restoreTimer.start(restoreAfterIdle);
}

void SpareKeycodeTypist::restoreMapWhenCaughtUp() {
    ErrorTrap trap(m_connection->display());
    if (!m_texts.empty()) return;
    if (!m_readers.caughtUp(false)) {
        // A program that stays behind is looked at less often after a while.
        m_restoreTimer.start(m_readers.sinceLastSent() < laggardAfter
                                 ? std::chrono::duration_cast<std::chrono::milliseconds>(waitForReaders)
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(lookAtLaggardsEvery));
        return;
    }
    restoreMap();
    XFlush(m_connection->display());
}

void SpareKeycodeTypist::restoreMap() {
    if (m_layout.holdsAny()) {
        m_readers.mapChanged();
        m_layout.write({}, {});
    }
    m_readers.forget();
    m_mapUnseen = false;
}

}  // namespace scriva::x11
