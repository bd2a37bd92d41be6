#pragma once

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

// Keyboard output as the home screen uses it: typing into the focused window
// and the layout guard. One implementation per desktop platform.
class KeyboardOutput {
public:
    virtual ~KeyboardOutput() = default;

    // Types every character of text, waiting typingSpeed (truncated to whole
    // milliseconds) after each one. Pauses while a character would not land
    // (see typingBlocked) and tells the pause listener. Does not serialise
    // calls: keeping texts apart is the caller's task. Fails when typingSpeed
    // is not finite.
    virtual QCoro::Task<> typeText(QString text, double typingSpeed) = 0;

    // Whether a text typed now would land in the focused window: cheap, asked
    // before a text is taken from the record. The reason when it would not.
    virtual std::optional<TypingBlock> typingBlocked() { return std::nullopt; }

    // Told when typing pauses in the middle of a text and when it goes on.
    void setPauseListener(PauseListener listener) { m_pauseListener = std::move(listener); }

    // Checks the foreground window's layout once until re-armed; true when a
    // switch to an English layout was requested (100 ms after the request).
    virtual QCoro::Task<bool> switchKeyboardIfNecessary() = 0;
    virtual void resetKeyboardCheck() = 0;
    virtual bool keyboardChecked() const = 0;

    // Set when this session cannot receive synthesised keys at all.
    virtual std::optional<TypingUnavailable> typingUnavailable() const { return std::nullopt; }
    // Told whenever typingUnavailable() may answer differently than before.
    void setUnavailableListener(std::function<void()> listener) { m_unavailableListener = std::move(listener); }

protected:
    const PauseListener& pauseListener() const { return m_pauseListener; }
    // An implementation calls this when what typingUnavailable() reports changes.
    void typingUnavailableChanged() const {
        if (m_unavailableListener) m_unavailableListener();
    }

private:
    PauseListener m_pauseListener;
    std::function<void()> m_unavailableListener;
};

// The implementation for the platform the program runs on.
std::unique_ptr<KeyboardOutput> createPlatformKeyboard();

}  // namespace scriva
