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
    int texts = 0;
    int typingNow = 0;

    std::optional<TypingBlock> blockedNow() override { return block; }
    std::uint64_t focusedWindow() override { return window; }
    void textBegins(std::span<const TypedCharacter>) override {
        ++texts;
        ++typingNow;
    }
    void textEnded(std::span<const TypedCharacter>) override { --typingNow; }

protected:
    bool sendUnitKey(char16_t unit, bool keyUp) override {
        events.push_back({unit, !keyUp, clock.elapsed()});
        return true;
    }
};

class RecordingKeyboard::Platform : public KeyboardPlatform {
public:
    explicit Platform(std::shared_ptr<Recorder> sink) : recorder(std::move(sink)) {}
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<ClipboardPaster> pasteInto;
    std::optional<TypingUnavailable> unavailable;
    bool checked = false;
    bool switchResult = false;
    int guardCalls = 0;

    std::optional<TypingUnavailable> typingUnavailable() override { return unavailable; }
    std::shared_ptr<KeyEventSink> keySink() override { return recorder; }
    std::shared_ptr<ClipboardPaster> paster() override { return pasteInto; }
    QCoro::Task<bool> switchKeyboardIfNecessary() override {
        ++guardCalls;
        if (checked) co_return false;
        checked = true;
        if (!switchResult) co_return false;
        co_await scriva::waitPrecisely(std::chrono::milliseconds(100));
        co_return true;  // nothing of this object is touched after the wait
    }
    void resetKeyboardCheck() override { checked = false; }
};

RecordingKeyboard::RecordingKeyboard() : m_recorder(std::make_shared<Recorder>()) {
    auto platform = std::make_unique<Platform>(m_recorder);
    m_platform = platform.get();
    m_output = std::make_shared<KeyboardOutput>(std::move(platform));
}

RecordingKeyboard::~RecordingKeyboard() = default;

bool RecordingKeyboard::keyboardChecked() const { return m_platform->checked; }
void RecordingKeyboard::setSwitchResult(bool switched) { m_platform->switchResult = switched; }
int RecordingKeyboard::guardCalls() const { return m_platform->guardCalls; }

const std::vector<RecordingKeyboard::Event>& RecordingKeyboard::events() const { return m_recorder->events; }

QString RecordingKeyboard::typedText() const {
    QString text;
    for (const Event& event : m_recorder->events) {
        if (event.down) text.append(QChar(event.unit));
    }
    return text;
}

int RecordingKeyboard::typeCalls() const { return m_recorder->texts; }
bool RecordingKeyboard::typing() const { return m_recorder->typingNow > 0; }

void RecordingKeyboard::setTypingUnavailable(std::optional<TypingUnavailable> reason) {
    m_platform->unavailable = std::move(reason);
    m_output->typingUnavailable();  // as a real keyboard finds out, and tells
}

void RecordingKeyboard::setTypingBlocked(std::optional<TypingBlock> block) { m_recorder->block = block; }
void RecordingKeyboard::setFocusedWindow(std::uint64_t window) { m_recorder->window = window; }
void RecordingKeyboard::setPaster(std::shared_ptr<ClipboardPaster> paster) { m_platform->pasteInto = std::move(paster); }
void RecordingKeyboard::clearEvents() { m_recorder->events.clear(); }

}  // namespace scriva::test
