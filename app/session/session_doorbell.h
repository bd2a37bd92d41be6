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
// requests as their polls. It is only a doorbell: nothing is taken from the
// events themselves, so exactly-once typing rests on the reads as before.
//
// While the stream is down, healthy() is false and the owners poll. A lost
// stream is opened again after a wait that doubles from firstRetry to
// longestRetry, with jitter; a database that answers without a stream is
// not asked again (the owners poll for the rest of the session).
class SessionDoorbell : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{60000};
        std::chrono::milliseconds silenceLimit{45000};  // the database sends keep-alive about every 30 s
    };

    SessionDoorbell(QNetworkAccessManager* network, QUrl recordAddress, Timings timings);
    SessionDoorbell(QNetworkAccessManager* network, QUrl recordAddress)
        : SessionDoorbell(network, std::move(recordAddress), Timings{}) {}

    void start();
    void stop();
    bool healthy() const { return m_healthy; }

signals:
    void textMayHaveChanged();
    void statusMayHaveChanged();
    void healthChanged(bool healthy);
    // A lost stream will be opened again after waitMs.
    void reopenScheduled(qint64 waitMs);

private:
    void ring(RecordTouch keys);
    void lose(const QString& reason);
    void setHealthy(bool healthy);

    RecordEventStream m_stream;
    const Timings m_timings;
    QTimer m_retry;
    QTimer m_coalesce;  // rings once per turn of the event loop
    RecordTouch m_pending;
    int m_failures = 0;
    QElapsedTimer m_openedAt;
    bool m_running = false;
    bool m_healthy = false;
    std::minstd_rand m_jitter{std::random_device{}()};
};

}  // namespace scriva
