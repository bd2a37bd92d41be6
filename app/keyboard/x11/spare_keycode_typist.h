#pragma once

#include "typing.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

struct _XDisplay;

namespace scriva::x11 {

// Types characters on X11 through XTest with Unicode keysyms.
//
// A character is typed by mapping its keysym onto a spare keycode (one with no
// symbols) and pressing that keycode. A receiving program translates a key
// event with the keyboard mapping it fetches when told of a change, so the
// mapping of a keycode must stay put from a while before its press until the
// program has handled it. The spare keycodes are therefore split into pools:
// a batch of distinct upcoming characters is mapped onto one pool in a single
// change and settles while the previous pool is being typed; a pool is mapped
// again only once its last press has settled too. The original mapping comes
// back a settle after the last text ends.
class SpareKeycodeTypist final : public KeyEventSink {
public:
    using Clock = std::chrono::steady_clock;

    // Null when there is no X display, no XTest, or no spare keycode.
    static std::shared_ptr<SpareKeycodeTypist> open(std::chrono::milliseconds settle);
    ~SpareKeycodeTypist() override;

    std::chrono::milliseconds delayBefore(std::span<const TypedCharacter> upcoming) override;
    void sendCharacter(const TypedCharacter& character) override;
    void textEnded() override;

    // The keysym that types character; lone surrogates type U+FFFD.
    static unsigned long keysymFor(const TypedCharacter& character);

    int spareKeycodeCount() const;

private:
    struct Pool {
        std::vector<unsigned char> keycodes;
        std::vector<unsigned long> keysyms;  // what the pool now carries, by slot
        Clock::time_point mappedAt{};
        Clock::time_point lastPressAt{};
        bool waitingForFirstPress = false;  // mapped for characters still to come
    };
    struct Slot {
        int pool;
        unsigned char keycode;
    };

    SpareKeycodeTypist(_XDisplay* display, std::vector<unsigned char> spare, int keysymsPerKeycode,
                       std::chrono::milliseconds settle);

    bool settled(Clock::time_point since, Clock::time_point now) const { return now - since >= settle_; }
    std::chrono::milliseconds until(Clock::time_point when, Clock::time_point now) const;
    Clock::time_point freeAt(const Pool& pool) const;
    void prepareNextBatch(std::span<const TypedCharacter> upcoming, Clock::time_point now);
    void mapBatch(int pool, std::span<const TypedCharacter> from, Clock::time_point now);
    void writePool(const Pool& pool);
    void restoreWhenSettled();

    _XDisplay* display_;
    int keysymsPerKeycode_;
    std::chrono::milliseconds settle_;
    std::vector<Pool> pools_;
    std::unordered_map<unsigned long, Slot> mapped_;  // keysym -> where it is mapped now
    QTimer restoreTimer_;
};

}  // namespace scriva::x11
