#include "text_relay.h"

#include "background_task.h"
#include "guarded.h"
#include "relay_log.h"
#include "text_safety.h"

#include <QPointer>

namespace scriva {

class TextRelay::Routine {
public:
    explicit Routine(TextRelay* relay) : m_relay(relay) { ++relay->m_routines; }
    ~Routine() {
        // Read once: MinGW's -Wnull-dereference does not see that a second read agrees.
        if (TextRelay* relay = m_relay.data()) relay->routineEnded();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

private:
    const QPointer<TextRelay> m_relay;
};

TextRelay::Owned TextRelay::create(SessionLink& session, QString mobileNumber,
                                   std::shared_ptr<KeyboardOutput> keyboard, SpeedSource typingSpeed,
                                   std::chrono::milliseconds pollPeriod) {
    return Owned(new TextRelay(session, std::move(mobileNumber), std::move(keyboard), std::move(typingSpeed),
                               pollPeriod));
}

TextRelay::TextRelay(SessionLink& session, QString mobileNumber,
                     std::shared_ptr<KeyboardOutput> keyboard, SpeedSource typingSpeed,
                     std::chrono::milliseconds pollPeriod)
    : m_session(session),
      m_mobileNumber(std::move(mobileNumber)),
      m_keyboard(std::move(keyboard)),
      m_typingSpeed(std::move(typingSpeed)),
      m_pollPeriod(pollPeriod) {
    m_textTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % late
    m_textTimer.setInterval(m_pollPeriod);
    connect(&m_textTimer, &QTimer::timeout, this, &TextRelay::startTextRead);
    if (m_keyboard) {
        // The typing may outlive this relay.
        m_keyboard->setPauseListener([weak = QPointer<TextRelay>(this)](std::optional<TypingBlock> block) {
            if (TextRelay* relay = weak.data()) relay->setBlock(&TextRelay::m_typingPause, block);
        });
    }
}

TextRelay::~TextRelay() = default;

void TextRelay::retire() {
    m_retired = true;
    // Nobody listens any more: no notice of the waiting text goes out.
    m_following = false;
    m_heldBack.reset();
    updatePollTimer();
    if (m_routines == 0) delete this;
}

void TextRelay::routineEnded() {
    --m_routines;
    // Later, not now: the routine that ended is still on the stack.
    if (m_retired && m_routines == 0) deleteLater();
}

void TextRelay::setBlock(std::optional<TypingBlock> TextRelay::*field, std::optional<TypingBlock> block) {
    const auto before = typingBlock();
    this->*field = block;
    updatePollTimer();
    if (typingBlock() != before) emit typingBlockChanged();
}

void TextRelay::setClearPending(bool pending) {
    m_clearPending = pending;
    updatePollTimer();
}

void TextRelay::setReadFailed(bool failed) {
    m_readFailed = failed;
    updatePollTimer();
}

void TextRelay::updatePollTimer() {
    const bool wanted = m_following && (!m_streamHealthy || m_heldBack || m_clearPending || m_readFailed);
    if (!wanted) {
        m_textTimer.stop();
    } else if (!m_textTimer.isActive()) {
        m_textTimer.start();
    }
}

void TextRelay::followDoorbell(SessionDoorbell* doorbell) {
    m_doorbell = doorbell;
    m_streamHealthy = doorbell->healthy();
    connect(doorbell, &SessionDoorbell::textMayHaveChanged, this, &TextRelay::checkTextNow);
    connect(doorbell, &SessionDoorbell::healthChanged, this, [this](bool healthy) {
        m_streamHealthy = healthy;
        updatePollTimer();
    });
    updatePollTimer();
}

void TextRelay::checkTextNow() {
    if (m_following) startTextRead();
}

void TextRelay::startTextRead() {
    startInBackground(lcRelay(), "A text read", fetchAndProcessText());
}

void TextRelay::startTextPolling() {
    if (!m_keyboard || m_keyboard->typingUnavailable()) {
        // Nothing could be typed: leave the texts in the record rather than take them.
        qCDebug(lcRelay) << "Typing is not possible in this session; texts stay in the record";
        return;
    }
    m_following = true;
    m_textTimer.stop();  // a restart counts its period afresh
    updatePollTimer();
    // A text written before now rang while nobody followed.
    if (!m_textTimer.isActive()) startTextRead();
}

void TextRelay::stopTextPolling() {
    m_following = false;
    setBlock(&TextRelay::m_heldBack, std::nullopt);  // no poll will look at the waiting text again
}

QCoro::Task<> TextRelay::fetchAndProcessText() {
    const Routine routine(this);
    const TextPoll poll = co_await guarded(this, m_session.fetchText(m_mobileNumber));
    // A read without an answer may have missed a text that no ring will announce again.
    setReadFailed(poll.failed || !poll.answered);
    if (poll.failed) co_return;
    const bool newText = poll.text && !poll.text->isEmpty() && *poll.text != m_lastText;
    const std::optional<TypingBlock> block = newText && m_keyboard ? m_keyboard->typingBlocked() : std::nullopt;
    // Whatever this poll found, it is the latest word on a waiting text;
    // once the relay no longer follows, no poll would take the word back.
    setBlock(&TextRelay::m_heldBack, m_following ? block : std::nullopt);
    if (block) co_return;  // it would not land: leave it in the record, untouched
    if (!poll.text) {
        // Nothing stored: whatever was typed last is no longer in the record.
        // (An answer other than 200 carries no ETag and proves nothing.)
        if (!poll.etag.isEmpty()) setClearPending(false);
        co_return;
    }
    if (poll.text->isEmpty()) co_return;
    if (*poll.text == m_lastText) {
        // Typed already. If its clear is unconfirmed, this is still our text: clear it again.
        if (m_clearPending && !m_clearInFlight && !poll.etag.isEmpty()) {
            co_await guarded(this, clearTypedText(poll.etag));
        }
        co_return;
    }
    // Steps without a wait between them, from the landing check on: no other
    // poll can see this text as new, and typing starts on the answer given.
    simulateTyping(*poll.text);
    m_lastText = *poll.text;
    ++m_textsTaken;
    setClearPending(true);
    if (poll.etag.isEmpty()) {
        if (!m_toldNoEtag) {
            m_toldNoEtag = true;
            qCDebug(lcRelay) << "The database gives no ETag: texts are cleared without a condition";
        }
        setClearPending(false);  // a blind clear must not be repeated: it could erase a newer text
        co_await guarded(this, m_session.clearText(m_mobileNumber));
        co_return;
    }
    co_await guarded(this, clearTypedText(poll.etag));
}

QCoro::Task<> TextRelay::clearTypedText(QByteArray etag) {
    const Routine routine(this);
    const quint64 clearing = m_textsTaken;
    m_clearInFlight = true;
    const auto sentAt = std::chrono::steady_clock::now();
    const TextClear outcome =
        co_await guarded(this, m_session.clearTextIfUnchanged(m_mobileNumber, std::move(etag)));
    // A newer text may have been taken meanwhile; this outcome is about an older one.
    if (clearing != m_textsTaken) co_return;
    m_clearInFlight = false;
    // Changed (412): the record holds something else now, so not this text.
    if (outcome != TextClear::Failed) setClearPending(false);
    // The database streams the removal back at once; a stream that holds it
    // back would hold the phone's next text too.
    if (outcome == TextClear::Cleared && m_doorbell) m_doorbell->expectEcho(sentAt);
}

void TextRelay::simulateTyping(const QString& text) {
    if (!m_keyboard) return;
    const QString safe = makeSafeForTyping(text);
    m_typingQueue.push_back(safe + QLatin1Char(' '));
    // Its first character goes out before this returns.
    if (!m_typing) startInBackground(lcRelay(), "Typing", typeQueuedTexts());
    emit textTaken(safe);
}

QCoro::Task<> TextRelay::typeQueuedTexts() {
    const Routine routine(this);
    m_typing = true;
    while (!m_typingQueue.empty()) {
        const QString next = std::move(m_typingQueue.front());
        m_typingQueue.pop_front();
        try {
            // The speed is taken when a text starts: a slider move applies from the next text.
            co_await guarded(this, m_keyboard->typeText(next, m_typingSpeed ? m_typingSpeed() : kDefaultTypingSpeed));
        } catch (const std::exception& error) {
            qCDebug(lcRelay) << "Typing stopped:" << error.what();
        }
    }
    m_typing = false;
}

}  // namespace scriva
