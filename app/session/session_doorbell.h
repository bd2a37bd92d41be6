#pragma once

#include "event_stream.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <random>

namespace scriva {

// Rings when the session record may have changed, from the database's event
// stream: the owners then read at once what the ring names, with the same
// requests as their polls. An event that says what the text now is passes
// that on instead, at once and in event order (textReported): the text relay
// types from it without waiting for a read.
//
// While the stream is down, healthy() is false and the owners poll. It is up
// once its first event has arrived. A lost stream is opened again after a
// wait that doubles from firstRetry to longestRetry, with jitter. The
// stream is not asked for again in this session (the owners poll) when the
// database answers without one, or when three streams in a row held their
// events back: no first event, or no echo of a write of ours, in time. That
// is what a proxy that buffers the event stream does, and its texts would
// otherwise wait for the owners' safety reads.
class SessionDoorbell : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{60000};
        std::chrono::milliseconds silenceLimit{45000};  // the database sends keep-alive about every 30 s
        // The database sends the first event, and echoes a write, at once.
        std::chrono::milliseconds firstEventLimit{3000};
        std::chrono::milliseconds echoLimit{2000};
    };
    static constexpr int kHeldStreamsBeforePolling = 3;

    SessionDoorbell(QNetworkAccessManager* network, QUrl recordAddress, Timings timings);
    SessionDoorbell(QNetworkAccessManager* network, QUrl recordAddress)
        : SessionDoorbell(network, std::move(recordAddress), Timings{}) {}

    void start();
    void stop();
    // Wants a stream whose serial is at least `serial`: one opened now, whose
    // events all show states later than now. Opens it once the stream is up
    // and owes no expected event (that decides first); a stream that is down
    // is opened anew anyway.
    void renewStreamsBefore(quint64 serial);
    bool healthy() const { return m_healthy; }
    // The serial of the stream now open or being opened (RecordEventStream::serial()).
    quint64 streamSerial() const { return m_stream.serial(); }
    // A write of ours, sent at `sentAt`, changed the record: while the stream
    // is up, its echo must come within echoLimit, or the stream counts as
    // held back. Does nothing while it is down.
    void expectEcho(std::chrono::steady_clock::time_point sentAt);

signals:
    void textReported(const scriva::TextReport& report);
    void textMayHaveChanged();
    void statusMayHaveChanged();
    void healthChanged(bool healthy);
    // A lost stream will be opened again after waitMs.
    void reopenScheduled(qint64 waitMs);

private:
    void ring(RecordTouch keys);
    void lose(const QString& reason, bool heldBack);
    void setHealthy(bool healthy);
    void renewIfDue();

    RecordEventStream m_stream;
    const Timings m_timings;
    QTimer m_retry;
    QTimer m_coalesce;  // rings once per turn of the event loop
    RecordTouch m_pending;
    int m_failures = 0;
    int m_heldStreams = 0;  // in a row
    quint64 m_renewBefore = 0;  // streams of a lower serial are to be renewed
    QElapsedTimer m_openedAt;
    bool m_running = false;
    bool m_healthy = false;
    std::minstd_rand m_jitter{std::random_device{}()};
};

}  // namespace scriva
