#pragma once

#include "clipboard_paster.h"
#include "typing.h"
#include "typing_block.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scriva {

// Why typing cannot work in this session, as catalogue keys of a title and a text.
struct TypingUnavailable {
    QString titleKey;
    QString contentKey;
};

// The pause after each typed character, in milliseconds, until the user sets one.
inline constexpr double kDefaultTypingSpeed = 25.0;

// How texts go into the focused window.
enum class TextInsertion {
    Type,   // as Unicode key events, one character after another
    Paste,  // through the clipboard and the window's paste shortcut
};

// Keyboard output as the home screen uses it: typing into the focused window,
// the user's switches over it, and the layout guard. One implementation per
// desktop platform.
class KeyboardOutput {
public:
    virtual ~KeyboardOutput() = default;

    // Puts text into the focused window: typed, waiting typingSpeed
    // (truncated to whole milliseconds) after each character, or pasted where
    // the user chose pasting and the platform can paste. Pauses while the
    // text would not land (see typingBlocked) and tells the pause listener.
    // A text stays in the window it began in (see TypingControl). Does not
    // serialise calls: keeping texts apart is the caller's task. Fails when
    // typingSpeed is not finite.
    QCoro::Task<> typeText(QString text, double typingSpeed);

    // Whether a text started now would go where the user wants it: cheap,
    // asked before a text is taken from the record. The reason when it would
    // not: typing is paused, the rest of a text waits for its window, or the
    // platform's landing check.
    std::optional<TypingBlock> typingBlocked();

    // The user's switches. Pausing stops a text before its next character and
    // keeps new ones from starting; it is not kept across starts.
    void setTypingPaused(bool paused) { m_control->paused = paused; }
    bool typingPaused() const { return m_control->paused; }
    // Whether the rest of a text waits for the window it began in; then it
    // can be typed where the focus is now, or dropped.
    bool restWaiting() const { return m_control->restWaiting; }
    void typeRestHere();
    void discardRest();
    void setTextInsertion(TextInsertion insertion) { m_insertion = insertion; }
    TextInsertion textInsertion() const { return m_insertion; }

    // Told when typing pauses in the middle of a text and when it goes on.
    void setPauseListener(PauseListener listener) { m_pauseListener = std::move(listener); }

    // Checks the foreground window's layout once until re-armed; true when a
    // switch to an English layout was requested (100 ms after the request).
    virtual QCoro::Task<bool> switchKeyboardIfNecessary() = 0;
    virtual void resetKeyboardCheck() = 0;

    // Set when this session cannot receive synthesised keys at all.
    virtual std::optional<TypingUnavailable> typingUnavailable() const { return std::nullopt; }
    // Told whenever typingUnavailable() may answer differently than before.
    void setUnavailableListener(std::function<void()> listener) { m_unavailableListener = std::move(listener); }

protected:
    // The platform's typing into the focused window, with the given control.
    virtual QCoro::Task<> typeCharacters(QString text, double typingSpeed, std::shared_ptr<TypingControl> control) = 0;
    // The platform's landing check and keys; empty where nothing can be typed.
    virtual std::weak_ptr<KeyEventSink> keySink() const { return {}; }
    // The platform's paster; null where texts cannot be pasted.
    virtual std::shared_ptr<ClipboardPaster> clipboardPaster() const { return nullptr; }

    const PauseListener& pauseListener() const { return m_pauseListener; }
    // An implementation calls this when what typingUnavailable() reports changes.
    void typingUnavailableChanged() const {
        if (m_unavailableListener) m_unavailableListener();
    }

private:
    const std::shared_ptr<TypingControl> m_control = std::make_shared<TypingControl>();
    TextInsertion m_insertion = TextInsertion::Type;
    PauseListener m_pauseListener;
    std::function<void()> m_unavailableListener;
};

// The implementation for the platform the program runs on.
std::unique_ptr<KeyboardOutput> createPlatformKeyboard();

}  // namespace scriva
