#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "keyboard_output.h"
#include "session_doorbell.h"
#include "session_link.h"

namespace scriva {

// Follows the text of one session record while the phone app is connected:
// a text poll every period; each new, non-empty text is typed once (made
// safe, one space appended) and removed from the record.
//
// With a doorbell (the database's event stream), an event that carries the
// text goes through the same steps as a poll's answer and starts typing at
// once; a poll then fetches the value's ETag for the clear. An event that
// does not say the text rings a poll. The periodic poll stops while the
// stream is healthy, except while a text waits in the record, its clear is
// unconfirmed or the last read failed: no event would come for those.
//
// A text equal to the last one taken is new once that one's removal was
// confirmed, and the answer that shows it was asked for after that (a read
// sent later, or a stream opened later or whose events showed the removal);
// until then it is the last text itself, whose clear may have to be sent
// again. Events are trusted this way only while they show states later than
// the last text's take: after a poll took a text, a new stream is asked for
// once its clear is through.
//
// Typing: texts are typed one after another in the order they were fetched,
// never mixed; the first character of a text goes out before the poll that
// fetched it goes on. The speed is read when a text starts.
//
// Landing: a text is taken only when it would land in a window where the
// user wants it (the keyboard output's typingBlocked()). Until then it stays
// in the record, untouched, and each poll looks again; typingBlock() says why.
// A text being typed pauses the same way between characters.
//
// Clearing: the clear names the value it removes (its ETag), so it never
// erases a text the phone wrote after it. Until the database confirms it, or
// a poll finds the text gone or replaced, every poll that still reads the
// typed text sends it again; the text itself is never typed twice. With a
// database that gives no ETag, one unconditional clear is sent per text.
//
// Lifetime: its owner holds it as an Owned handle and, instead of deleting
// it, lets it go (retire()): a poll under way then still types and clears
// its text, and the relay deletes itself once nothing of it is under way.
class TextRelay : public QObject {
    Q_OBJECT
public:
    using SpeedSource = std::function<double()>;
    struct Retire {
        void operator()(TextRelay* relay) const { relay->retire(); }
    };
    // The owner's handle: dropping it retires the relay.
    using Owned = std::unique_ptr<TextRelay, Retire>;

    static Owned create(SessionLink& session, QString mobileNumber, std::shared_ptr<KeyboardOutput> keyboard,
                        SpeedSource typingSpeed,
                        std::chrono::milliseconds pollPeriod = std::chrono::milliseconds(300));

    // Stops following the text for good and lets the relay go: it is deleted
    // at once when idle, else when its last poll, clear or typing under way
    // ends. The owner's last call (Owned makes it).
    void retire();

    // Starts (or restarts) following the text: the periodic poll's first tick
    // comes one period after the start; with a healthy stream, one poll runs
    // at once instead. Does nothing where typing is impossible, so that texts
    // stay in the record rather than being taken and lost.
    void startTextPolling();
    void stopTextPolling();
    bool textPollingActive() const { return m_following; }
    bool periodicPollRunning() const { return m_textTimer.isActive(); }

    // Texts the doorbell's events carry are taken from them, its rings run a
    // poll; its health decides whether the periodic one runs.
    void followDoorbell(SessionDoorbell* doorbell);
    // The record may hold a new text: one poll at once while following.
    void checkTextNow();

    // One poll; nothing waits for it.
    QCoro::Task<> fetchAndProcessText();
    // Queues text (made safe, with one space appended) for typing.
    void simulateTyping(const QString& text);

    QString lastText() const { return m_lastText; }
    // Why a text waits, in the record or half typed; nullopt while none does.
    std::optional<TypingBlock> typingBlock() const { return m_typingPause ? m_typingPause : m_heldBack; }
    bool typing() const { return m_typing; }
    // True while the record may still hold the last typed text.
    bool clearPending() const { return m_clearPending; }

signals:
    void typingBlockChanged();
    // A text was taken from the record for typing, as it will be typed
    // (made safe, without the space appended).
    void textTaken(const QString& text);

private:
    TextRelay(SessionLink& session, QString mobileNumber, std::shared_ptr<KeyboardOutput> keyboard,
              SpeedSource typingSpeed, std::chrono::milliseconds pollPeriod);
    // Only the relay deletes itself (retire()).
    ~TextRelay() override;

    // Held by each of the relay's routines from its start to its end.
    class Routine;
    void routineEnded();

    // Starts fetchAndProcessText; a failure is logged.
    void startTextRead();
    // What an event of the doorbell's stream says of the text, in event order.
    void takeReportedText(const TextReport& report);
    // A text can land: typed, and remembered as the last one with its clear to come.
    void take(const QString& text);
    // The doorbell's stream now, or 0 without one.
    quint64 streamSerial() const;
    // The record no longer holds the last text taken.
    void confirmLastTextGone();
    // Clears the last text taken while its clear is due: named by its ETag, or
    // once without a condition where the database gives none.
    QCoro::Task<> clearLastText(QByteArray etag);
    QCoro::Task<> clearTypedText(QByteArray etag);
    QCoro::Task<> typeQueuedTexts();
    // Whether a new text waits in the record, and why, as an answer says it:
    // a read counts 2 for each read sent up to it, an event one more than the
    // reads sent before it; an older answer than the last one that said it
    // has no say.
    void sayWhetherATextWaits(quint64 word, std::optional<TypingBlock> block);
    // Sets one of the two reasons to wait, m_heldBack or m_typingPause.
    void setBlock(std::optional<TypingBlock> TextRelay::*field, std::optional<TypingBlock> block);
    void setClearPending(bool pending);
    void setReadFailed(bool failed);
    // Runs the periodic poll exactly while it is needed.
    void updatePollTimer();

    SessionLink& m_session;
    const QString m_mobileNumber;
    const std::shared_ptr<KeyboardOutput> m_keyboard;
    const SpeedSource m_typingSpeed;
    const std::chrono::milliseconds m_pollPeriod;

    QTimer m_textTimer;
    QPointer<SessionDoorbell> m_doorbell;
    bool m_following = false;
    bool m_streamHealthy = false;
    QString m_lastText;
    quint64 m_textsTaken = 0;
    bool m_clearPending = false;   // the record may still hold m_lastText
    bool m_clearInFlight = false;  // a clear of m_lastText is under way
    bool m_toldNoEtag = false;
    bool m_readFailed = false;  // the last text read got no answer

    // When things were known of the last text: reads are numbered as they
    // are sent, streams by their serial.
    quint64 m_readsSent = 0;
    quint64 m_takenAfterRead = 0;               // reads numbered higher were sent after the take
    std::optional<quint64> m_goneAfterRead;     // ... after its removal was confirmed
    quint64 m_streamsInStepFrom = 0;            // streams from this serial on show states after the take
    std::optional<quint64> m_goneAfterStream;   // streams numbered higher opened after the confirmation
    bool m_streamShowedGone = false;            // an event since the take showed the text removed
    std::optional<TypingBlock> m_heldBack;     // a new text left in the record, and why
    quint64 m_heldBackWord = 0;                // the answer that said so (sayWhetherATextWaits)
    std::optional<TypingBlock> m_typingPause;  // typing paused mid-text, and why

    // Texts waiting to be typed, in fetch order, and whether one is being typed.
    std::deque<QString> m_typingQueue;
    bool m_typing = false;

    int m_routines = 0;  // polls, clears and typing under way
    bool m_retired = false;
};

}  // namespace scriva
