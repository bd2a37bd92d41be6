#include "recording_keyboard.h"

#include "typing.h"

namespace scriva::test {

class RecordingKeyboard::Recorder : public scriva::UnitKeyEventSink {
public:
    Recorder() { clock.start(); }
    std::vector<Event> events;
    QElapsedTimer clock;
    std::optional<TypingBlock> block;
    std::uint64_t window = 0;

    std::optional<TypingBlock> blockedNow() override { return block; }
    std::uint64_t focusedWindow() override { return window; }

protected:
    bool sendUnitKey(char16_t unit, bool keyUp) override {
        events.push_back({unit, !keyUp, clock.elapsed()});
        return true;
    }
};

RecordingKeyboard::RecordingKeyboard() : m_recorder(std::make_shared<Recorder>()) {}

RecordingKeyboard::~RecordingKeyboard() = default;

QCoro::Task<> RecordingKeyboard::typeCharacters(QString text, double typingSpeed,
                                                std::shared_ptr<TypingControl> control) {
    ++m_typeCalls;
    // Counted through a weak reference: the call may outlive this keyboard.
    struct InProgress {
        std::weak_ptr<int> count;
        explicit InProgress(const std::shared_ptr<int>& c) : count(c) { ++*c; }
        ~InProgress() {
            if (auto c = count.lock()) --*c;
        }
    };
    InProgress inProgress(m_typingNow);
    co_await scriva::typeText(m_recorder, std::move(text), typingSpeed, scriva::waitPrecisely, pauseListener(),
                              std::move(control));
}

QCoro::Task<bool> RecordingKeyboard::switchKeyboardIfNecessary() {
    ++m_guardCalls;
    if (m_keyboardChecked) co_return false;
    m_keyboardChecked = true;
    if (!m_switchResult) co_return false;
    co_await scriva::waitPrecisely(std::chrono::milliseconds(100));
    co_return true;  // nothing of this object is touched after the wait
}

const std::vector<RecordingKeyboard::Event>& RecordingKeyboard::events() const { return m_recorder->events; }

QString RecordingKeyboard::typedText() const {
    QString text;
    for (const Event& event : m_recorder->events) {
        if (event.down) text.append(QChar(event.unit));
    }
    return text;
}

std::weak_ptr<KeyEventSink> RecordingKeyboard::keySink() const { return m_recorder; }

void RecordingKeyboard::setTypingBlocked(std::optional<TypingBlock> block) { m_recorder->block = block; }

void RecordingKeyboard::setFocusedWindow(std::uint64_t window) { m_recorder->window = window; }

void RecordingKeyboard::clearEvents() { m_recorder->events.clear(); }

}  // namespace scriva::test
