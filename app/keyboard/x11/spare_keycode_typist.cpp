#include "spare_keycode_typist.h"

#include <algorithm>
#include <set>

// X11 headers last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace scriva::x11 {

namespace {

// How far ahead a batch looks for distinct characters; keeps the work per
// character small in long texts.
constexpr std::size_t lookahead = 512;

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
    return std::shared_ptr<SpareKeycodeTypist>(
        new SpareKeycodeTypist(display, std::move(spare), std::max(keysymsPerKeycode, 2), settle));
}

SpareKeycodeTypist::SpareKeycodeTypist(_XDisplay* display, std::vector<unsigned char> spare,
                                       int keysymsPerKeycode, std::chrono::milliseconds settle)
    : display_(display), keysymsPerKeycode_(keysymsPerKeycode), settle_(settle) {
    // Two pools, so that one settles while the other is typed.
    const std::size_t poolCount = spare.size() >= 2 ? 2 : 1;
    const std::size_t perPool = spare.size() / poolCount;
    for (std::size_t p = 0; p < poolCount; ++p) {
        Pool pool;
        pool.keycodes.assign(spare.begin() + static_cast<std::ptrdiff_t>(p * perPool),
                             spare.begin() + static_cast<std::ptrdiff_t>((p + 1) * perPool));
        pool.keysyms.assign(pool.keycodes.size(), NoSymbol);
        pools_.push_back(std::move(pool));
    }
    restoreTimer_.setSingleShot(true);
    restoreTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&restoreTimer_, &QTimer::timeout, [this] { restoreWhenSettled(); });
}

SpareKeycodeTypist::~SpareKeycodeTypist() {
    // No time left to let the last keys settle: put the mapping back now.
    for (Pool& pool : pools_) {
        if (std::any_of(pool.keysyms.begin(), pool.keysyms.end(), [](unsigned long s) { return s != NoSymbol; })) {
            std::fill(pool.keysyms.begin(), pool.keysyms.end(), NoSymbol);
            writePool(pool);
        }
    }
    XSync(display_, False);
    XCloseDisplay(display_);
}

int SpareKeycodeTypist::spareKeycodeCount() const {
    int count = 0;
    for (const Pool& pool : pools_) count += static_cast<int>(pool.keycodes.size());
    return count;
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

std::chrono::milliseconds SpareKeycodeTypist::until(Clock::time_point when, Clock::time_point now) const {
    // Rounded up, so that a wait of the answer is always enough.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(when - now), std::chrono::milliseconds(1));
}

SpareKeycodeTypist::Clock::time_point SpareKeycodeTypist::freeAt(const Pool& pool) const {
    // Its last press must have reached the receiving program; and a batch
    // mapped for characters still to come is kept for them (unless nobody
    // came for it: a text that ended or failed).
    Clock::time_point free = pool.lastPressAt + settle_;
    if (pool.waitingForFirstPress) free = std::max(free, pool.mappedAt + 4 * settle_);
    return free;
}

std::chrono::milliseconds SpareKeycodeTypist::delayBefore(std::span<const TypedCharacter> upcoming) {
    restoreTimer_.stop();
    const auto now = Clock::now();
    const auto found = mapped_.find(keysymFor(upcoming.front()));
    if (found != mapped_.end()) {
        const Pool& pool = pools_[static_cast<std::size_t>(found->second.pool)];
        if (!settled(pool.mappedAt, now)) return until(pool.mappedAt + settle_, now);
        prepareNextBatch(upcoming, now);
        return std::chrono::milliseconds(0);
    }
    // Not mapped: take the pool that is free first.
    const auto first = std::min_element(pools_.begin(), pools_.end(), [this](const Pool& a, const Pool& b) {
        return freeAt(a) < freeAt(b);
    });
    if (freeAt(*first) > now) return until(freeAt(*first), now);
    mapBatch(static_cast<int>(first - pools_.begin()), upcoming, now);
    return settle_;
}

void SpareKeycodeTypist::prepareNextBatch(std::span<const TypedCharacter> upcoming, Clock::time_point now) {
    if (pools_.size() < 2) return;
    // The pools that the characters before the first unmapped one still need.
    std::set<int> needed;
    std::size_t firstUnmapped = 0;
    const std::size_t end = std::min(upcoming.size(), lookahead);
    for (; firstUnmapped < end; ++firstUnmapped) {
        const auto found = mapped_.find(keysymFor(upcoming[firstUnmapped]));
        if (found == mapped_.end()) break;
        needed.insert(found->second.pool);
    }
    if (firstUnmapped == end) return;  // nothing to prepare within sight
    for (std::size_t p = 0; p < pools_.size(); ++p) {
        if (!needed.contains(static_cast<int>(p)) && freeAt(pools_[p]) <= now) {
            mapBatch(static_cast<int>(p), upcoming.subspan(firstUnmapped), now);
            return;
        }
    }
}

void SpareKeycodeTypist::mapBatch(int poolIndex, std::span<const TypedCharacter> from, Clock::time_point now) {
    Pool& pool = pools_[static_cast<std::size_t>(poolIndex)];
    for (unsigned long keysym : pool.keysyms) {
        if (keysym != NoSymbol) mapped_.erase(keysym);
    }
    std::fill(pool.keysyms.begin(), pool.keysyms.end(), NoSymbol);
    std::size_t used = 0;
    const std::size_t end = std::min(from.size(), lookahead);
    for (std::size_t i = 0; i < end && used < pool.keycodes.size(); ++i) {
        const unsigned long keysym = keysymFor(from[i]);
        if (mapped_.contains(keysym)) continue;  // already on a key: this pool's new batch or another pool
        pool.keysyms[used] = keysym;
        mapped_[keysym] = {poolIndex, pool.keycodes[used]};
        ++used;
    }
    writePool(pool);
    XFlush(display_);
    pool.mappedAt = now;
    pool.waitingForFirstPress = used > 0;
}

void SpareKeycodeTypist::writePool(const Pool& pool) {
    // One change per run of consecutive keycodes. The symbol fills both shift
    // levels of the first group, so Shift makes no difference; other groups
    // fall back to the first, so the active layout makes none either.
    std::size_t start = 0;
    while (start < pool.keycodes.size()) {
        std::size_t end = start + 1;
        while (end < pool.keycodes.size() && pool.keycodes[end] == pool.keycodes[end - 1] + 1) ++end;
        std::vector<KeySym> rows(static_cast<std::size_t>(keysymsPerKeycode_) * (end - start), NoSymbol);
        for (std::size_t i = start; i < end; ++i) {
            KeySym* row = rows.data() + (i - start) * static_cast<std::size_t>(keysymsPerKeycode_);
            row[0] = row[1] = pool.keysyms[i];
        }
        XChangeKeyboardMapping(display_, pool.keycodes[start], keysymsPerKeycode_, rows.data(),
                               static_cast<int>(end - start));
        start = end;
    }
}

void SpareKeycodeTypist::sendCharacter(const TypedCharacter& character) {
    const auto found = mapped_.find(keysymFor(character));
    if (found == mapped_.end()) return;  // delayBefore answered zero only for mapped characters
    XTestFakeKeyEvent(display_, found->second.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, found->second.keycode, False, CurrentTime);
    XFlush(display_);
    Pool& pool = pools_[static_cast<std::size_t>(found->second.pool)];
    pool.lastPressAt = Clock::now();
    pool.waitingForFirstPress = false;
}

void SpareKeycodeTypist::textEnded() {
    restoreTimer_.start(settle_);
}

void SpareKeycodeTypist::restoreWhenSettled() {
    const auto now = Clock::now();
    Clock::time_point lastPress{};
    for (const Pool& pool : pools_) lastPress = std::max(lastPress, pool.lastPressAt);
    if (!settled(lastPress, now)) {
        restoreTimer_.start(until(lastPress + settle_, now));
        return;
    }
    for (Pool& pool : pools_) {
        if (std::any_of(pool.keysyms.begin(), pool.keysyms.end(), [](unsigned long s) { return s != NoSymbol; })) {
            std::fill(pool.keysyms.begin(), pool.keysyms.end(), NoSymbol);
            writePool(pool);
        }
        pool.waitingForFirstPress = false;
    }
    mapped_.clear();
    XFlush(display_);
}

}  // namespace scriva::x11
