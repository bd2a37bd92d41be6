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

    QCoro::Task<> typeText(QString text, double typingSpeed) override;
    // Armed/spent like the real guard; when armed, answers setSwitchResult's
    // value, true only after the 100 ms settle.
    QCoro::Task<bool> switchKeyboardIfNecessary() override;
    void resetKeyboardCheck() override { keyboardChecked_ = false; }
    bool keyboardChecked() const override { return keyboardChecked_; }
    std::optional<TypingUnavailable> typingUnavailable() const override { return unavailable_; }

    const std::vector<Event>& events() const;
    // The units of the key-down events, in order.
    QString typedText() const;
    // Calls of typeText, finished or not.
    int typeCalls() const { return typeCalls_; }
    // True while at least one typeText call is under way.
    bool typing() const { return *typingNow_ > 0; }
    // Calls of switchKeyboardIfNecessary, spent ones included.
    int guardCalls() const { return guardCalls_; }

    void setSwitchResult(bool switched) { switchResult_ = switched; }
    void setTypingUnavailable(std::optional<TypingUnavailable> reason) { unavailable_ = std::move(reason); }
    void clearEvents();

private:
    class Recorder;
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<int> typingNow_ = std::make_shared<int>(0);
    int typeCalls_ = 0;
    int guardCalls_ = 0;
    bool keyboardChecked_ = false;
    bool switchResult_ = false;
    std::optional<TypingUnavailable> unavailable_;
};

}  // namespace scriva::test
