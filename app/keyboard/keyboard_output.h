#pragma once

#include "keyboard_platform.h"
#include "typing.h"
#include "typing_block.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace scriva {

// The pause after each typed character, in milliseconds, until the user sets one.
inline constexpr double kDefaultTypingSpeed = 25.0;

// How texts go into the focused window.
enum class TextInsertion {
    Type,   // as Unicode key events, one character after another
    Paste,  // through the clipboard and the window's paste shortcut
};

// The program's keyboard: one per process, made by the shell at start and
// shared by every session, so that texts of a session that ended and of the
// next one go out one after another, through one connection to the system.
// Typing into the focused window, the user's switches over it and the layout
// guard, over the platform's part (KeyboardPlatform).
class KeyboardOutput final : public QObject {
    Q_OBJECT
public:
    explicit KeyboardOutput(std::unique_ptr<KeyboardPlatform> platform, QObject* parent = nullptr);
    ~KeyboardOutput() override;

    // Puts text into the focused window: typed, waiting typingSpeed
    // (truncated to whole milliseconds) after each character, or pasted where
    // the user chose pasting and the platform can paste. Texts go out one
    // after another in the order of the calls, never mixed. Pauses while the
    // text would not land (see typingBlocked) and tells paused. A text stays
    // in the window it began in (see TypingControl). Fails when typingSpeed
    // is not finite, or with TypingUnavailableError where nothing can be
    // typed. The routine holds what it uses: the keyboard may go meanwhile.
    QCoro::Task<> typeText(QString text, double typingSpeed, PauseListener paused = {});

    // Whether a text started now would go where the user wants it: cheap,
    // asked before a text is taken from the record. The reason when it would
    // not: typing is paused, the rest of a text waits for its window, or the
    // platform's landing check.
    std::optional<TypingBlock> typingBlocked();

    // The user's switches. Pausing stops a text before its next character and
    // keeps new ones from starting; it is not kept across starts.
    void setTypingPaused(bool paused);
    bool typingPaused() const;
    // Whether the rest of a text waits for the window it began in; then it
    // can be typed where the focus is now, or dropped.
    bool restWaiting() const;
    void typeRestHere();
    void discardRest();
    void setTextInsertion(TextInsertion insertion);
    TextInsertion textInsertion() const;

    // The layout guard (see KeyboardPlatform).
    QCoro::Task<bool> switchKeyboardIfNecessary();
    void resetKeyboardCheck();

    // Why this session cannot receive synthesised keys at all; asked of the
    // platform each time. typingUnavailableChanged() follows a change.
    std::optional<TypingUnavailable> typingUnavailable();

    // Ends what is under way for good: every text stops before its next
    // character, and those waiting for their turn do not start.
    void stop();

signals:
    // What typingUnavailable() answers has changed (told from the event loop).
    void typingUnavailableChanged();

private:
    struct Shared;
    static QCoro::Task<> typeInTurn(std::shared_ptr<Shared> shared, QString text, double typingSpeed,
                                    PauseListener paused);
    std::shared_ptr<Shared> m_shared;
    std::optional<TypingUnavailable> m_lastUnavailable;
};

// Thrown by typeText where this session cannot receive synthesised keys.
class TypingUnavailableError : public std::runtime_error {
public:
    TypingUnavailableError() : std::runtime_error("typing is unavailable in this session") {}
};

// The keyboard for the platform the program runs on.
std::shared_ptr<KeyboardOutput> createPlatformKeyboard();

}  // namespace scriva
