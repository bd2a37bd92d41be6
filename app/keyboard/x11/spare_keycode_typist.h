#pragma once

#include "landing_check.h"
#include "typing.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct _XDisplay;

namespace scriva::x11 {

// Types characters on X11 through XTest as Unicode keysyms, ASCII and space
// too: input methods (an IBus InScript engine, say) convert keys by their
// ASCII keysyms and pass Unicode keysyms through untouched.
//
// A character is typed by mapping its keysym onto a spare keycode (one no key
// uses) and pressing that keycode. Receiving programs translate a key event
// with the keyboard map they hold when they handle it, and they take a new
// map when they read its notice, or fetch the server's current map: not the
// map the key was pressed with. So the map changes only where no key pressed
// with the old one can still be unread:
// - All of a text's distinct characters are mapped before its first key, one
//   map change for the text, and the first key waits until the programs
//   have caught up with the change as below. A keycode carries eight characters: two shift
//   levels in four XKB groups. Which one a key event types is chosen by the
//   locked group and Shift, set before the key; state changes reach every
//   program in order with the key events, unlike map changes.
// - The map changes only between texts, once every program that was sent our
//   keys (the focus window's program, and the XIM input-method servers that
//   programs forward their keys to) has caught up. A program whose window
//   answers _NET_WM_PING (Qt, GTK, Chromium) has when it answers a ping sent
//   after the last key: it handles the ping in order with the keys before it.
//   Another has when all its threads are seen asleep, waiting for input,
//   after the server has sent it the last key (round trips after the key
//   tell that), and again after one more round trip. Input-method servers
//   are looked at after the programs that forward keys to them. A program that does neither (stopped, or always
//   busy) holds a text's change at most ten seconds, and putting the map
//   back for as long as it takes. A text with more distinct characters than the
//   keycodes hold is typed in parts, with the same wait between parts.
// - When typing ends, the user's locked group and modifiers come back at once
//   (a state change is in order with the keys); the map comes back a second
//   later, once the receiving programs have caught up.
//
// The spare keycodes are claimed for the typist's life in a property of the
// root window, next to a window of its own connection and a random token
// that the window carries. A copy that was killed leaves its claim behind,
// and its window is gone: the next one clears those keycodes (when they hold
// nothing but characters) and takes them over.
class SpareKeycodeTypist final : public KeyEventSink {
public:
    using Clock = std::chrono::steady_clock;

    enum class OpenFailure {
        NoDisplay,      // no X display, or one without XTest or XKB
        NoFreeKeycode,  // every keycode is used by a key, or claimed by another running copy
    };
    struct Opened {
        std::shared_ptr<SpareKeycodeTypist> typist;
        OpenFailure failure = OpenFailure::NoDisplay;  // when typist is null
    };
    static Opened open();
    ~SpareKeycodeTypist() override;

    // No real window other than our own has the focus, or a modifier is down.
    std::optional<TypingBlock> blockedNow() override;
    // The top-level window (a child of the root) of the focus window that
    // blockedNow() looked at: the window manager's frame where there is one.
    std::uint64_t focusedWindow() override { return m_landing.focusTopLevel(); }
    std::chrono::milliseconds delayBefore(std::span<const TypedCharacter> upcoming) override;
    bool sendCharacter(const TypedCharacter& character) override;
    void textEnded(std::span<const TypedCharacter> text) override;

    // The keysym that types character: Return, Tab and BackSpace for their
    // control characters, Latin-1's own above ASCII, else the Unicode keysym;
    // lone surrogates type U+FFFD.
    static unsigned long keysymFor(const TypedCharacter& character);

    // Name of the root window property that lists the claimed keycodes.
    static constexpr const char* claimProperty = "_SCRIVA_KEYCODES";

private:
    static constexpr int groups = 4;
    static constexpr int levels = 2;
    static constexpr std::size_t perKeycode = groups * levels;

    // Where a keysym is mapped: a keycode of ours, a group and a shift level.
    struct Place {
        std::size_t key = 0;
        int group = 0;
        int level = 0;
    };
    // A text being typed: where it is now and where it ends (which tells it apart).
    struct Text {
        const TypedCharacter* next;
        const TypedCharacter* end;
        bool mapped = false;  // the map holds its next part
    };
    // What a program that was sent keys has been seen doing since the last key.
    struct Reader {
        bool inputMethod = false;      // an XIM server: it reads what the other readers forward
        unsigned long pingWindow = 0;  // its top-level window that answers _NET_WM_PING; 0: none
        unsigned long pingSent = 0;    // the ping sent since the last key; 0: none yet
        bool caughtUp = false;         // since the last key
        Clock::time_point lookedAt{};
    };
    struct LockedState {
        int group = 0;
        unsigned int shiftAndLock = 0;
    };

    SpareKeycodeTypist(_XDisplay* display, void* xkb, int xkbEventBase, unsigned long owner,
                       std::vector<unsigned char> keycodes);

    Text& track(std::span<const TypedCharacter> upcoming);
    bool nextPartMapped(const Text& text) const;
    std::vector<unsigned long> nextPart(const Text& text, std::size_t room) const;
    bool readersCaughtUp(Clock::time_point now);
    bool caughtUp(long pid, Reader& reader, Clock::time_point now);
    void sendPing(Reader& reader);
    void noteSent();
    bool writeMap(const std::vector<unsigned long>& keysyms);
    void setLockedState(const Place& place);
    void restoreLockedState();
    void restoreMapWhenCaughtUp();
    void restoreMap();
    void releaseClaim();
    void readEvents();
    std::vector<long> inputMethodServers();

    _XDisplay* m_display;
    void* m_xkb;  // XkbDescPtr: the client copy of the keyboard map
    int m_xkbEventBase;
    unsigned long m_owner;  // our window, named in the claim: gone when our connection is
    unsigned long m_protocolsAtom = 0;  // WM_PROTOCOLS
    unsigned long m_pingAtom = 0;       // _NET_WM_PING
    LandingCheck m_landing;

    std::vector<unsigned char> m_keycodes;
    std::vector<std::array<unsigned long, perKeycode>> m_symbols;  // per keycode: [group * levels + level]
    std::unordered_map<unsigned long, Place> m_placeOf;            // keysym -> where it is mapped
    std::vector<Text> m_texts;
    bool m_mapFailed = false;

    Clock::time_point m_lastSentAt{};  // of the last key or map change
    bool m_mapUnseen = false;          // no key since the map changed, and its programs may not have seen it
    std::unordered_map<long, Reader> m_readers;  // programs sent keys since the map was written
    // Readers count as asleep only when seen so after this: the server has
    // sent them every key by then (and, for the input-method servers, every
    // key that the other readers forwarded).
    std::optional<Clock::time_point> m_deliveredAt;
    std::optional<Clock::time_point> m_forwardedAt;
    std::vector<long> m_inputMethodServers;      // looked up when a text begins

    std::optional<LockedState> m_userState;  // the user's, while ours is set
    LockedState m_lockedState;               // ours, while m_userState is set

    QTimer m_restoreTimer;
    unsigned long m_lastPing = 0;
};

}  // namespace scriva::x11
