#pragma once

#include "keyboard_output.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace scriva::test {

// A keyboard for screen and relay tests: the real KeyboardOutput and typing
// routine over a platform part that records key events instead of sending
// them, and answers the layout guard as told. output() is what the code
// under test is given; the rest is the test's view of it.
class RecordingKeyboard {
public:
    struct Event {
        char16_t unit;
        bool down;
        qint64 atMs;  // since the keyboard was made
    };

    RecordingKeyboard();
    ~RecordingKeyboard();

    const std::shared_ptr<KeyboardOutput>& output() const { return m_output; }

    // The keyboard's own calls, as the code under test makes them.
    QCoro::Task<> typeText(QString text, double typingSpeed, PauseListener paused = {}) {
        return m_output->typeText(std::move(text), typingSpeed, std::move(paused));
    }
    std::optional<TypingBlock> typingBlocked() { return m_output->typingBlocked(); }
    std::optional<TypingUnavailable> typingUnavailable() { return m_output->typingUnavailable(); }
    void setTypingPaused(bool paused) { m_output->setTypingPaused(paused); }
    bool restWaiting() const { return m_output->restWaiting(); }
    void typeRestHere() { m_output->typeRestHere(); }
    void discardRest() { m_output->discardRest(); }
    void setTextInsertion(TextInsertion insertion) { m_output->setTextInsertion(insertion); }
    TextInsertion textInsertion() const { return m_output->textInsertion(); }
    QCoro::Task<bool> switchKeyboardIfNecessary() { return m_output->switchKeyboardIfNecessary(); }
    void resetKeyboardCheck() { m_output->resetKeyboardCheck(); }

    // Whether the layout check ran since it was last re-armed; armed/spent
    // like the real guard; when armed, answers setSwitchResult's value, true
    // only after the 100 ms settle.
    bool keyboardChecked() const;
    void setSwitchResult(bool switched);
    // Calls of switchKeyboardIfNecessary, spent ones included.
    int guardCalls() const;

    const std::vector<Event>& events() const;
    // The units of the key-down events, in order.
    QString typedText() const;
    // Texts typed (not pasted), finished or not.
    int typeCalls() const;
    // True while at least one text is being typed.
    bool typing() const;

    // What the platform reports as the reason nothing can be typed; the
    // keyboard tells of the change, as it does of a real one.
    void setTypingUnavailable(std::optional<TypingUnavailable> reason);
    // The landing check's answer, before a text and between its characters.
    void setTypingBlocked(std::optional<TypingBlock> block);
    // The window that keys would reach (0: cannot be told).
    void setFocusedWindow(std::uint64_t window);
    // Where pasted texts go; none: the keyboard cannot paste.
    void setPaster(std::shared_ptr<ClipboardPaster> paster);
    void clearEvents();

private:
    class Recorder;
    class Platform;
    std::shared_ptr<Recorder> m_recorder;
    Platform* m_platform;
    std::shared_ptr<KeyboardOutput> m_output;
};

}  // namespace scriva::test
