#pragma once

#include <QCoro/QCoroTask>
#include <QString>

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
    // milliseconds) after each one. Does not serialise calls: keeping texts
    // apart is the caller's task. Fails when typingSpeed is not finite.
    virtual QCoro::Task<> typeText(QString text, double typingSpeed) = 0;

    // Checks the foreground window's layout once until re-armed; true when a
    // switch to an English layout was requested (100 ms after the request).
    virtual QCoro::Task<bool> switchKeyboardIfNecessary() = 0;
    virtual void resetKeyboardCheck() = 0;
    virtual bool keyboardChecked() const = 0;

    // Set when this session cannot receive synthesised keys at all.
    virtual std::optional<TypingUnavailable> typingUnavailable() const { return std::nullopt; }
};

// The implementation for the platform the program runs on.
std::unique_ptr<KeyboardOutput> createPlatformKeyboard();

}  // namespace scriva
