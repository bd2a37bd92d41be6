#include "typing.h"

#include <QScopeGuard>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <limits>

namespace scriva {

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Tells the sink that its text ended, however the typing routine leaves.
class TextEndNotice {
public:
    TextEndNotice(KeyEventSink& sink, std::span<const TypedCharacter> text) : m_sink(sink), m_text(text) {}
    TextEndNotice(const TextEndNotice&) = delete;
    TextEndNotice& operator=(const TextEndNotice&) = delete;
    ~TextEndNotice() { m_sink.textEnded(m_text); }

private:
    KeyEventSink& m_sink;
    std::span<const TypedCharacter> m_text;
};

}  // namespace

char32_t TypedCharacter::codePoint() const {
    if (unitCount == 2) {
        return 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
    }
    return units[0];
}

std::vector<TypedCharacter> splitIntoTypedCharacters(QStringView text) {
    std::vector<TypedCharacter> characters;
    characters.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == 0) continue;
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1].unicode())) {
            characters.push_back({{unit, text[i + 1].unicode()}, 2});
            ++i;
        } else {
            characters.push_back({{unit, 0}, 1});
        }
    }
    return characters;
}

KeysSent UnitKeyEventSink::sendCharacter(const TypedCharacter& character) {
    bool first = true;
    for (const char16_t unit : character.utf16()) {
        // Refused before anything went in: the whole character is sent again later.
        // Once a unit is in, the rest follows whatever the answers.
        if (!sendUnitKey(unit, false) && first) return KeysSent::Refused;
        sendUnitKey(unit, true);
        first = false;
    }
    return KeysSent::Yes;
}

std::chrono::milliseconds pauseAfterCharacter(double typingSpeed) {
    if (!std::isfinite(typingSpeed)) throw InvalidTypingSpeed();
    // Negative speeds mean no wait; beyond a timer's range the wait is "forever" anyway.
    constexpr double longest = double(std::numeric_limits<int>::max());
    return std::chrono::milliseconds(static_cast<long long>(std::trunc(std::clamp(typingSpeed, 0.0, longest))));
}

QCoro::Task<> waitPrecisely(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::max(duration, std::chrono::milliseconds(0)));
    co_await timer;
}

WaitFunction pacedWait() {
    using Clock = std::chrono::steady_clock;
    auto due = std::make_shared<std::optional<Clock::time_point>>();
    return [due](std::chrono::milliseconds duration) -> QCoro::Task<> {
        const auto now = Clock::now();
        const auto catchUp = std::min<Clock::duration>(duration / 2, std::chrono::milliseconds(2));
        const bool onTime = *due && now - **due <= catchUp;
        *due = (onTime ? **due : now) + duration;
        return waitPrecisely(std::chrono::round<std::chrono::milliseconds>(**due - now));
    };
}

LandingGate::LandingGate(KeyEventSink& sink, TypingControl* control, PauseListener paused)
    : m_sink(sink), m_control(control), m_report(std::move(paused)) {}

bool LandingGate::dropped() const {
    return m_control && (m_control->stopped || (m_control->restWaiting && m_control->discardRest));
}

std::optional<TypingBlock> LandingGate::look(bool first) {
    std::optional<TypingBlock> block = m_control && m_control->paused ? TypingBlock::Paused : m_sink.blockedNow();
    if (!block && m_control) {
        const std::uint64_t focused = m_sink.focusedWindow();
        if (first || (m_control->restWaiting && m_control->typeRestHere)) m_window = focused;
        // A window that cannot be told is no reason to stop.
        if (m_window != 0 && focused != 0 && focused != m_window) block = TypingBlock::FocusMoved;
    }
    // The rest waits from the first look that finds the focus elsewhere until
    // something goes out again (a pause meanwhile keeps it waiting).
    if (m_control && block == TypingBlock::FocusMoved) m_control->restWaiting = true;
    // A pause ends when something goes out again (sent()), not before.
    if (block) m_report.set(block);
    return block;
}

void LandingGate::refused() { m_report.set(TypingBlock::KeysRefused); }

void LandingGate::sent() {
    if (m_control) m_control->restWaiting = m_control->typeRestHere = m_control->discardRest = false;
    m_report.set(std::nullopt);
}

QCoro::Task<> typeText(std::shared_ptr<KeyEventSink> sink, QString text, double typingSpeed, WaitFunction wait,
                       PauseListener paused, std::shared_ptr<TypingControl> control) {
    const std::vector<TypedCharacter> characters = splitIntoTypedCharacters(text);
    if (characters.empty()) co_return;
    sink->textBegins(characters);
    TextEndNotice endNotice(*sink, characters);
    std::optional<std::chrono::milliseconds> pause;

    // The user's say ends with the text; the pause listener hears of it after.
    LandingGate gate(*sink, control.get(), std::move(paused));
    const auto endControl = qScopeGuard([&] {
        if (control) *control = TypingControl{.paused = control->paused, .stopped = control->stopped};
    });

    const std::span<const TypedCharacter> all(characters);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        for (;;) {
            if (gate.dropped()) co_return;
            // Looked and sent in one step: nothing can change in between.
            std::chrono::milliseconds delay{0};
            const std::optional<TypingBlock> block = gate.look(i == 0);
            if (!block) {
                delay = sink->delayBefore(all.subspan(i));
                if (delay <= std::chrono::milliseconds(0)) {
                    const KeysSent sent = sink->sendCharacter(characters[i]);
                    if (sent == KeysSent::Yes) {
                        gate.sent();
                        break;
                    }
                    // A target that moved is looked at again, after the events that moved it.
                    if (sent == KeysSent::Refused) gate.refused();
                }
            }
            co_await wait(block || delay <= std::chrono::milliseconds(0) ? kBlockedRecheck : delay);
        }
        // Taken once, after the first character's events: a speed that is not
        // finite fails here, and the rest of the text is not typed.
        if (!pause) pause = pauseAfterCharacter(typingSpeed);
        co_await wait(*pause);
    }
}

}  // namespace scriva
