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

void TextRelay::sayWhetherATextWaits(quint64 word, std::optional<TypingBlock> block) {
    // Once the relay no longer follows, nothing would take the word back.
    if (!m_following) block.reset();
    // An answer older than the one that said it last (a read sent before it) has no say.
    else if (word < m_heldBackWord) return;
    else m_heldBackWord = word;
    setBlock(&TextRelay::m_heldBack, block);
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
    connect(doorbell, &SessionDoorbell::textReported, this, &TextRelay::takeReportedText);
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
    const quint64 read = ++m_readsSent;
    const TextPoll poll = co_await guarded(this, m_session.fetchText(m_mobileNumber));
    // A read without an answer may have missed a text that no ring will announce again.
    setReadFailed(poll.failed || !poll.answered);
    if (poll.failed) co_return;
    // A read sent before the last take may show an older text: only later
    // ones find new texts. The last text once more is new only to a read
    // sent after its removal was confirmed.
    const bool sentAfterTake = read > m_takenAfterRead;
    const bool sentAfterGone = m_goneAfterRead && read > *m_goneAfterRead;
    const bool newText = poll.text && !poll.text->isEmpty() && sentAfterTake &&
                         (*poll.text != m_lastText || sentAfterGone);
    const std::optional<TypingBlock> block = newText && m_keyboard ? m_keyboard->typingBlocked() : std::nullopt;
    sayWhetherATextWaits(2 * read, block);
    if (block) co_return;  // it would not land: leave it in the record, untouched
    if (!poll.text) {
        // Nothing stored: the last text taken is gone, if this read was sent
        // after its take. (An answer other than 200 carries no ETag and proves nothing.)
        if (!poll.etag.isEmpty() && sentAfterTake) confirmLastTextGone();
        co_return;
    }
    if (poll.text->isEmpty() || (!newText && *poll.text != m_lastText)) co_return;
    if (newText) {
        take(*poll.text);
        // The stream may still be showing states from before this read: a
        // new one, asked for once the clear is through, shows only later ones.
        m_streamsInStepFrom = streamSerial() + 1;
    }
    // Typed already, or just now: its clear, unless confirmed or under way.
    co_await guarded(this, clearLastText(poll.etag));
}

void TextRelay::takeReportedText(const TextReport& report) {
    if (!m_following) return;
    const quint64 stream = streamSerial();
    if (stream < m_streamsInStepFrom) {
        // Maybe from before the last take: a read tells.
        if (report.kind == TextReport::Kind::Holds) startTextRead();
        return;
    }
    // Newer than every read sent so far.
    const quint64 word = 2 * m_readsSent + 1;
    if (report.kind == TextReport::Kind::Gone) {
        m_streamShowedGone = true;
        if (m_textsTaken > 0) confirmLastTextGone();
        sayWhetherATextWaits(word, std::nullopt);  // a text that waited is gone too
        return;
    }
    if (report.kind != TextReport::Kind::Holds || report.text.isEmpty()) return;
    const bool afterGone = m_streamShowedGone || (m_goneAfterStream && stream > *m_goneAfterStream);
    if (report.text == m_lastText && !afterGone) {
        // The last text itself: a read fetches its ETag, for a clear that may be due.
        if (m_clearPending) startTextRead();
        return;
    }
    const std::optional<TypingBlock> block = m_keyboard ? m_keyboard->typingBlocked() : std::nullopt;
    sayWhetherATextWaits(word, block);
    if (block) return;  // it stays in the record; the periodic poll looks again
    take(report.text);
    startTextRead();  // the value's ETag, for the conditional clear
}

quint64 TextRelay::streamSerial() const {
    // Read once: MinGW's and GCC's -Wnull-dereference do not see that a second read agrees.
    const SessionDoorbell* doorbell = m_doorbell.data();
    return doorbell ? doorbell->streamSerial() : 0;
}

void TextRelay::take(const QString& text) {
    // Steps without a wait between them, from the landing check on: nothing
    // else can see this text as new, and typing starts on the answer given.
    simulateTyping(text);
    m_lastText = text;
    ++m_textsTaken;
    m_takenAfterRead = m_readsSent;
    m_goneAfterRead.reset();
    m_goneAfterStream.reset();
    m_streamShowedGone = false;
    m_clearInFlight = false;  // a clear under way is about an older text
    setClearPending(true);
}

void TextRelay::confirmLastTextGone() {
    if (!m_goneAfterRead) {
        m_goneAfterRead = m_readsSent;
        m_goneAfterStream = streamSerial();
    }
    setClearPending(false);
}

QCoro::Task<> TextRelay::clearLastText(QByteArray etag) {
    if (!m_clearPending || m_clearInFlight) co_return;
    if (etag.isEmpty()) {
        if (!m_toldNoEtag) {
            m_toldNoEtag = true;
            qCDebug(lcRelay) << "The database gives no ETag: texts are cleared without a condition";
        }
        setClearPending(false);  // a blind clear must not be repeated: it could erase a newer text
        co_await guarded(this, m_session.clearText(m_mobileNumber));
    } else {
        co_await guarded(this, clearTypedText(std::move(etag)));
    }
    if (SessionDoorbell* doorbell = m_doorbell.data()) doorbell->renewStreamsBefore(m_streamsInStepFrom);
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
    if (outcome != TextClear::Failed) confirmLastTextGone();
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
            co_await guarded(this, m_keyboard->typeText(next, m_typingSpeed ? m_typingSpeed() : kDefaultTypingSpeed,
                                                        [this](std::optional<TypingBlock> block) {
                                                            setBlock(&TextRelay::m_typingPause, block);
                                                        }));
        } catch (const std::exception& error) {
            qCDebug(lcRelay) << "Typing stopped:" << error.what();
        }
    }
    m_typing = false;
}

}  // namespace scriva
