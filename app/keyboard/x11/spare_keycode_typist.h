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
// symbols) and pressing that keycode. Receiving programs pick up a keyboard
// mapping change some time after it is made, and translate a key event with
// whatever mapping they hold by then; so a keycode's mapping must settle
// before its first press, and must stay put until its last press has settled.
// Mapping one keycode per character and changing it right after the press
// (what `xdotool type` does) loses and scrambles characters.
//
// So the distinct characters coming up are mapped in batches, one mapping
// change per batch, a settle before they are needed, while earlier ones are
// typed. A batch takes the spare keycodes that are free: unmapped, or whose
// character has settled since its last press and is not needed before the
// characters being mapped; the longest unpressed go first, so that a keycode
// keeps its character for as long as the pace allows (a busy receiving
// program may handle a key later than a settle). The original mapping comes
// back a second after the last key.
//
// A receiving program that gets no CPU for a while (a busy machine, a program
// at low priority) reads its key events late, and translates each with the
// mapping of that moment. So a keycode pressed for a program on this computer
// (_NET_WM_PID of the focus window) is not remapped until that program has
// been seen caught up since the press: every thread of it asleep, waiting for
// input. A program that is never all asleep (a busy worker thread) holds a
// keycode at most a few seconds, one that is stopped holds it until it runs.
class SpareKeycodeTypist final : public KeyEventSink {
public:
    using Clock = std::chrono::steady_clock;

    // Null when there is no X display, no XTest, or no spare keycode.
    static std::shared_ptr<SpareKeycodeTypist> open(std::chrono::milliseconds settle);
    ~SpareKeycodeTypist() override;

    // No real window other than our own has the focus, or a modifier is down.
    std::optional<TypingBlock> blockedNow() override;
    std::chrono::milliseconds delayBefore(std::span<const TypedCharacter> upcoming) override;
    bool sendCharacter(const TypedCharacter& character) override;
    void textEnded() override;

    // The keysym that types character; lone surrogates type U+FFFD.
    static unsigned long keysymFor(const TypedCharacter& character);

private:
    struct Slot {
        unsigned char keycode;
        unsigned long keysym = 0;  // NoSymbol: free
        Clock::time_point mappedAt{};
        Clock::time_point lastPressAt{};
        bool waitingForFirstPress = false;  // mapped for a character still to come
        long pressedFor = 0;                // process that had the focus at the last press; 0: unknown
    };

    // What the threads of a receiving program are doing.
    enum class Activity { Asleep, Busy, Stopped, Gone };
    struct Progress {
        Clock::time_point lookedAt{};
        Clock::time_point caughtUpAt{};  // last seen asleep
        bool stopped = false;
    };

    SpareKeycodeTypist(_XDisplay* display, void* xkb, int xkbEventBase, const std::vector<unsigned char>& spare,
                       int keysymsPerKeycode, std::chrono::milliseconds settle);

    Clock::time_point reusableAt(const Slot& slot) const;
    std::size_t mappingHorizon() const;
    void mapUpcoming(std::span<const TypedCharacter> upcoming, Clock::time_point now);
    void writeSlots(const std::vector<std::size_t>& changed);
    bool writeSlotsThroughXkb(const std::vector<std::size_t>& changed);
    void writeSlotsThroughCore(const std::vector<std::size_t>& changed);
    void restoreWhenSettled();
    void restoreNow();
    long focusProcess(unsigned long focus);
    bool modifierHeld();
    bool caughtUp(const Slot& slot, Clock::time_point now);
    static Activity activityOf(long pid);

    _XDisplay* m_display;
    void* m_xkb;  // XkbDescPtr: the client copy of the keyboard map, or null without XKB
    int m_xkbEventBase;
    unsigned int m_baseModifiers = 0;  // modifiers of the keys held down, kept from XKB's events
    int m_keysymsPerKeycode;
    std::chrono::milliseconds m_settle;
    std::vector<Slot> m_slots;                                // in keycode order
    Clock::time_point m_lastSendAt{};
    std::chrono::microseconds m_pace{0};                      // recent time between characters
    std::unordered_map<unsigned long, std::size_t> m_slotOf;  // keysym -> slot now carrying it
    QTimer m_restoreTimer;
    // The focus window last looked at and its process (0: unknown, or on another computer).
    unsigned long m_lastFocus = 0;
    long m_focusPid = 0;
    std::unordered_map<long, Progress> m_progress;  // per receiving process
};

}  // namespace scriva::x11
