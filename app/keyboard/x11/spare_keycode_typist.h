#pragma once

#include "keycode_claim.h"
#include "keymap_layout.h"
#include "landing_check.h"
#include "locked_state.h"
#include "reader_barrier.h"
#include "typing.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace scriva::x11 {

class Connection;

// Types characters on X11 through XTest as Unicode keysyms, ASCII and space
// too: input methods (an IBus InScript engine, say) convert keys by their
// ASCII keysyms and pass Unicode keysyms through untouched.
//
// A character is typed by mapping its keysym onto a spare keycode of ours
// (KeycodeClaim, KeymapLayout) and pressing that keycode, with the locked
// group and Shift that pick it (LockedState). The map changes only where no
// key pressed with the old one can still be unread (ReaderBarrier):
// - All of a text's distinct characters are mapped before its first key, one
//   map change for the text, and the first key waits until the programs
//   have caught up with the change. A text with more distinct characters
//   than the keycodes hold is typed in parts, with the same wait between
//   parts.
// - The map changes only between texts, once every program that was sent
//   our keys has caught up.
// - When typing ends, the user's locked group and modifiers come back at once
//   (a state change is in order with the keys); the map comes back a second
//   later, once the receiving programs have caught up.
class SpareKeycodeTypist final : public KeyEventSink {
public:
    using Clock = std::chrono::steady_clock;
    using Failure = KeycodeClaim::Failure;

    struct Opened {
        std::shared_ptr<SpareKeycodeTypist> typist;
        Failure failure = Failure::NoDisplay;  // when typist is null
    };
    static Opened open(std::shared_ptr<Connection> connection);
    // Puts everything back at once: there is no time left to wait for the programs.
    ~SpareKeycodeTypist() override;

    // No real window other than our own has the focus, or a modifier is down.
    std::optional<TypingBlock> blockedNow() override;
    // The top-level window (a child of the root) of the focus window that
    // blockedNow() looked at: the window manager's frame where there is one.
    std::uint64_t focusedWindow() override { return m_landing.focusTopLevel(); }
    std::chrono::milliseconds delayBefore(std::span<const TypedCharacter> upcoming) override;
    // Sent while the server runs no other client's requests, and only while
    // the focus is still where blockedNow() saw it and no modifier is held:
    // a click or a focus change that comes meanwhile cannot take the keys
    // elsewhere, nor a key pressed make them a shortcut.
    KeysSent sendCharacter(const TypedCharacter& character) override;
    void textEnded(std::span<const TypedCharacter> text) override;

private:
    // A text being typed: where it is now and where it ends (which tells it apart).
    struct Text {
        const TypedCharacter* next;
        const TypedCharacter* end;
        bool mapped = false;  // the map holds its next part
    };

    SpareKeycodeTypist(std::shared_ptr<Connection> connection, std::unique_ptr<KeycodeClaim> claim, void* xkb);

    Text& track(std::span<const TypedCharacter> upcoming);
    bool nextPartMapped(const Text& text) const;
    std::vector<unsigned long> nextPart(const Text& text, std::size_t room) const;
    bool remap(const Text& first);
    void noteSent();
    void restoreMapWhenCaughtUp();
    void restoreMap();

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<KeycodeClaim> m_claim;
    KeymapLayout m_layout;
    LockedState m_lockedState;
    ReaderBarrier m_readers;
    LandingCheck m_landing;

    std::vector<Text> m_texts;
    bool m_mapUnseen = false;  // no key since the map changed, and its programs may not have seen it
    QTimer m_restoreTimer;
};

}  // namespace scriva::x11
