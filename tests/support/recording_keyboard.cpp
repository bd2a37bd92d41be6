#include "recording_keyboard.h"

#include "typing.h"

namespace scriva::test {

class RecordingKeyboard::Recorder : public scriva::UnitKeyEventSink {
public:
    Recorder() { clock.start(); }
    std::vector<Event> events;
    QElapsedTimer clock;

protected:
    void sendUnitKey(char16_t unit, bool keyUp) override {
        events.push_back({unit, !keyUp, clock.elapsed()});
    }
};

RecordingKeyboard::RecordingKeyboard() : recorder_(std::make_shared<Recorder>()) {}

RecordingKeyboard::~RecordingKeyboard() = default;

QCoro::Task<> RecordingKeyboard::typeText(QString text, double typingSpeed) {
    ++typeCalls_;
    // Counted through a weak reference: the call may outlive this keyboard.
    struct InProgress {
        std::weak_ptr<int> count;
        explicit InProgress(const std::shared_ptr<int>& c) : count(c) { ++*c; }
        ~InProgress() {
            if (auto c = count.lock()) --*c;
        }
    };
    InProgress inProgress(typingNow_);
    co_await scriva::typeText(recorder_, std::move(text), typingSpeed);
}

QCoro::Task<bool> RecordingKeyboard::switchKeyboardIfNecessary() {
    ++guardCalls_;
    if (keyboardChecked_) co_return false;
    keyboardChecked_ = true;
    if (!switchResult_) co_return false;
    co_await scriva::waitPrecisely(std::chrono::milliseconds(100));
    co_return true;  // nothing of this object is touched after the wait
}

const std::vector<RecordingKeyboard::Event>& RecordingKeyboard::events() const { return recorder_->events; }

QString RecordingKeyboard::typedText() const {
    QString text;
    for (const Event& event : recorder_->events) {
        if (event.down) text.append(QChar(event.unit));
    }
    return text;
}

void RecordingKeyboard::clearEvents() { recorder_->events.clear(); }

}  // namespace scriva::test
