#pragma once

#include "typing_block.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace scriva {

// One typed character: a single UTF-16 unit (a lone surrogate included), or a
// high and a low surrogate that together make a character above U+FFFF.
struct TypedCharacter {
    char16_t units[2] = {0, 0};
    int unitCount = 1;

    std::u16string_view utf16() const { return {units, static_cast<std::size_t>(unitCount)}; }
    // The code point; a lone surrogate is returned as itself.
    char32_t codePoint() const;
    bool operator==(const TypedCharacter&) const = default;
};

// The text's characters in typing order. U+0000 is left out: nothing is typed for it.
std::vector<TypedCharacter> splitIntoTypedCharacters(QStringView text);

// What became of a character's key events.
enum class KeysSent {
    Yes,          // they went out
    Refused,      // the system took none of them: the character is sent again later
    TargetMoved,  // not sent: where they would go changed since blockedNow() looked
};

// Where typed characters go: a platform's synthesised key events. Every call
// is synchronous; the typing routine does all the waiting.
class KeyEventSink {
public:
    virtual ~KeyEventSink() = default;

    // How long to wait before `current` can be sent; upcoming starts with
    // current and holds the rest of its text, so that a sink can prepare ahead
    // (X11 maps batches of characters onto spare keycodes and lets them
    // settle). Asked again after the wait, until it answers zero.
    virtual std::chrono::milliseconds delayBefore(std::span<const TypedCharacter> upcoming) {
        (void)upcoming;
        return std::chrono::milliseconds(0);
    }

    // Whether a character sent now would land where the user wants it; asked
    // right before every character.
    virtual std::optional<TypingBlock> blockedNow() { return std::nullopt; }

    // The top-level window that keys sent now would reach (Windows: the
    // foreground window; X11: the focus window's top-level); 0 when it cannot
    // be told. Asked right after blockedNow() found nothing in the way.
    virtual std::uint64_t focusedWindow() { return 0; }

    // Sends the key events of one character, unless they would no longer go
    // where blockedNow() saw they would.
    virtual KeysSent sendCharacter(const TypedCharacter& character) = 0;

    // A text begins, before anything of it is asked or sent; and it has
    // ended (completed, failed or dropped): the same characters that
    // delayBefore is shown parts of.
    virtual void textBegins(std::span<const TypedCharacter> text) { (void)text; }
    virtual void textEnded(std::span<const TypedCharacter> text) { (void)text; }
};

// A sink whose platform takes one UTF-16 unit per key event: every unit of a
// character is sent as key-down then key-up, high surrogate first.
class UnitKeyEventSink : public KeyEventSink {
public:
    KeysSent sendCharacter(const TypedCharacter& character) final;

protected:
    // False when the system did not insert the event.
    virtual bool sendUnitKey(char16_t unit, bool keyUp) = 0;
};

// Thrown when the typing speed is NaN or infinite.
class InvalidTypingSpeed : public std::invalid_argument {
public:
    InvalidTypingSpeed() : std::invalid_argument("typing speed is not a finite number") {}
};

// The wait after each character: the speed truncated toward zero to whole
// milliseconds. Throws InvalidTypingSpeed when the speed is not finite.
std::chrono::milliseconds pauseAfterCharacter(double typingSpeed);

// Waits on a precise timer without blocking the thread. Zero or less still
// returns to the event loop once, so that pending work runs.
QCoro::Task<> waitPrecisely(std::chrono::milliseconds duration);

using WaitFunction = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// A wait that keeps a steady pace: while the caller is on time, each wait
// ends its duration after the previous one was due to end, so the time spent
// between waits (sending the keys) and the timer's lateness do not add up.
// It catches up at most half a wait, and at most 2 ms, at a time; a caller
// that fell further behind starts afresh. One per typing routine.
WaitFunction pacedWait();

// Told when typing pauses in the middle of a text (with the reason) and when
// it goes on again (nullopt).
using PauseListener = std::function<void(std::optional<TypingBlock>)>;

// Tells a pause listener of each change of a routine's pause, and of its
// end however the routine leaves (when this goes).
class PauseReport {
public:
    explicit PauseReport(PauseListener listener) : m_listener(std::move(listener)) {}
    ~PauseReport() { set(std::nullopt); }
    PauseReport(const PauseReport&) = delete;
    PauseReport& operator=(const PauseReport&) = delete;

    void set(std::optional<TypingBlock> block) {
        if (block == m_block) return;
        m_block = block;
        if (m_listener) m_listener(block);
    }

private:
    PauseListener m_listener;
    std::optional<TypingBlock> m_block;
};

// How often a paused text looks again whether it can go on.
constexpr std::chrono::milliseconds kBlockedRecheck{100};

// The user's say over the text being typed, shared by a keyboard output and
// its typing routines. A routine looks at it before every character.
struct TypingControl {
    bool paused = false;        // no character goes out until it is cleared
    bool restWaiting = false;   // the routine's: a text's rest waits for the window it began in
    bool typeRestHere = false;  // the waiting rest goes into the window focused now
    bool discardRest = false;   // the waiting rest is dropped
    bool stopped = false;       // the keyboard has shut down: every text ends before its next character
};

// The look before each character and each paste, shared by typing and
// pasting: the user's pause, the sink's landing check and, with a control,
// the window the text began in. Reports each change of the pause to the
// listener, and its end however the routine leaves.
class LandingGate {
public:
    LandingGate(KeyEventSink& sink, TypingControl* control, PauseListener paused);

    // Whether the routine is to end here: the keyboard stopped, or the user
    // dropped the rest of a text that waited.
    bool dropped() const;
    // Why what goes out next would not land; nothing when it can go now.
    // first: it is the text's first character, which decides its window.
    // A reason is told to the pause listener; its end is told once
    // something goes out.
    std::optional<TypingBlock> look(bool first);
    // What went out was refused by the system: the routine waits and tries again.
    void refused();
    // Something went out: a rest that waited goes on.
    void sent();

private:
    KeyEventSink& m_sink;
    TypingControl* m_control;
    PauseReport m_report;
    std::uint64_t m_window = 0;  // where the text began: its first character went there
};

// Types text into the sink: each character's key events, then the pause after
// it. Before each character the sink is asked whether it would land; while it
// would not, or while the system refuses its events, typing pauses and goes on
// with that very character, so nothing is dropped or typed as a shortcut.
//
// With a control: nothing goes out while it is paused, and a text stays in the
// window it began in. When the focus moves to another window, the rest waits
// (restWaiting) until the focus comes back, or until the user has it typed
// where the focus is now or dropped. A stopped control ends the text before
// its next character.
//
// Fails with InvalidTypingSpeed after the first character's events when the
// speed is not finite. Calls are not serialised: keeping texts apart is the
// caller's task. The routine holds the sink and the control until it ends.
// wait is how the routine waits (tests record the waits through it).
QCoro::Task<> typeText(std::shared_ptr<KeyEventSink> sink, QString text, double typingSpeed,
                       WaitFunction wait = waitPrecisely, PauseListener paused = {},
                       std::shared_ptr<TypingControl> control = {});

}  // namespace scriva
