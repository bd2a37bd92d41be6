#pragma once

#include "keyboard_output.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace scriva::test {

// A KeyboardOutput for screen tests: runs the real typing routine, but into a
// recorder instead of the system, and answers the layout guard as told.
class RecordingKeyboard : public scriva::KeyboardOutput {
public:
    struct Event {
        char16_t unit;
        bool down;
        qint64 atMs;  // since the keyboard was made
    };

    RecordingKeyboard();
    ~RecordingKeyboard() override;

    // Armed/spent like the real guard; when armed, answers setSwitchResult's
    // value, true only after the 100 ms settle.
    QCoro::Task<bool> switchKeyboardIfNecessary() override;
    void resetKeyboardCheck() override { m_keyboardChecked = false; }
    // Whether the layout check ran since it was last re-armed.
    bool keyboardChecked() const { return m_keyboardChecked; }
    std::optional<TypingUnavailable> typingUnavailable() const override { return m_unavailable; }

    const std::vector<Event>& events() const;
    // The units of the key-down events, in order.
    QString typedText() const;
    // Calls of typeText, finished or not.
    int typeCalls() const { return m_typeCalls; }
    // True while at least one typeText call is under way.
    bool typing() const { return *m_typingNow > 0; }
    // Calls of switchKeyboardIfNecessary, spent ones included.
    int guardCalls() const { return m_guardCalls; }

    void setSwitchResult(bool switched) { m_switchResult = switched; }
    // Tells the unavailability listener, as a real keyboard does when its answer changes.
    void setTypingUnavailable(std::optional<TypingUnavailable> reason) {
        m_unavailable = std::move(reason);
        typingUnavailableChanged();
    }
    // The landing check's answer, before a text and between its characters.
    void setTypingBlocked(std::optional<TypingBlock> block);
    // The window that keys would reach (0: cannot be told).
    void setFocusedWindow(std::uint64_t window);
    // Where pasted texts go; none: the keyboard cannot paste.
    void setPaster(std::shared_ptr<ClipboardPaster> paster) { m_paster = std::move(paster); }
    void clearEvents();

protected:
    QCoro::Task<> typeCharacters(QString text, double typingSpeed, std::shared_ptr<TypingControl> control) override;
    std::weak_ptr<KeyEventSink> keySink() const override;
    std::shared_ptr<ClipboardPaster> clipboardPaster() const override { return m_paster; }

private:
    class Recorder;
    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<ClipboardPaster> m_paster;
    std::shared_ptr<int> m_typingNow = std::make_shared<int>(0);
    int m_typeCalls = 0;
    int m_guardCalls = 0;
    bool m_keyboardChecked = false;
    bool m_switchResult = false;
    std::optional<TypingUnavailable> m_unavailable;
};

}  // namespace scriva::test
