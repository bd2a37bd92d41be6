/*
 * Turns the events of one record stream into signals for the owners and decides when that stream
 * is opened again. Texts reported by the stream pass straight through, while touched keys are
 * gathered and rung together from a zero timer. A loss leads either to a delayed reopening or,
 * after repeated held-back streams, to the end of the attempts. m_running gates reopening, and
 * m_healthy tells the owners whether to poll.
 */
#include "session_doorbell.h"

#include "session_link.h"
#include "session_log.h"

#include <algorithm>

namespace scriva {

SessionDoorbell::SessionDoorbell(QNetworkAccessManager* network, QUrl recordAddress, Timings timings)
    : m_stream(network, std::move(recordAddress), timings.silenceLimit, timings.firstEventLimit),
      m_timings(timings) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, &m_stream, &RecordEventStream::open);
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        // Emptied before the signals go out, so that a touch arriving from within a slot is kept
        // for the next ring.
        const RecordTouch keys = std::exchange(m_pending, {});
        if (keys.status) emit statusMayHaveChanged();
        if (keys.text) emit textMayHaveChanged();
    });
    connect(&m_stream, &RecordEventStream::opened, this, [this] {
        m_openedAt.start();
        qCInfo(lcSession) << "Event stream open";
        // Must come before renewIfDue(), which does nothing while the stream is not healthy.
        setHealthy(true);
        renewIfDue();
    });
    connect(&m_stream, &RecordEventStream::textReported, this, &SessionDoorbell::textReported);
    connect(&m_stream, &RecordEventStream::touched, this, &SessionDoorbell::ring);
    connect(&m_stream, &RecordEventStream::expectedEventArrived, this, [this] {
        m_heldStreams = 0;
        renewIfDue();
    });
    connect(&m_stream, &RecordEventStream::lost, this, &SessionDoorbell::lose);
    connect(&m_stream, &RecordEventStream::notStreaming, this, [this](int status) {
        qCInfo(lcSession) << "The database answered the event stream with status" << status
                          << "and no stream: polling for this session";
        m_running = false;
    });
}

void SessionDoorbell::start() {
    if (m_running) return;
    m_running = true;
    m_failures = 0;
    m_heldStreams = 0;
    m_stream.open();
}

void SessionDoorbell::stop() {
    // Comes first, so that a loss reported during the shutdown schedules no reopening.
    m_running = false;
    m_retry.stop();
    m_coalesce.stop();
    m_pending = {};
    m_stream.close();
    setHealthy(false);
}

void SessionDoorbell::renewStreamsBefore(quint64 serial) {
    m_renewBefore = std::max(m_renewBefore, serial);
    renewIfDue();
}

void SessionDoorbell::renewIfDue() {
    // With m_renewBefore at 5, a stream of serial 4 is replaced and one of serial 5 stays.
    if (!m_running || !m_healthy || m_stream.awaitingEvent() || m_stream.serial() >= m_renewBefore) return;
    setHealthy(false);
    m_stream.open();
}

void SessionDoorbell::setHealthy(bool healthy) {
    if (std::exchange(m_healthy, healthy) != healthy) emit healthChanged(healthy);
}

void SessionDoorbell::expectEcho(std::chrono::steady_clock::time_point sentAt) {
    if (m_running) m_stream.expectEvent(m_timings.echoLimit, sentAt);
}

void SessionDoorbell::ring(RecordTouch keys) {
    m_pending.text |= keys.text;
    m_pending.status |= keys.status;
    // Not restarted when active: a steady run of touches cannot put the ring off.
    if (!m_coalesce.isActive()) m_coalesce.start();
}

void SessionDoorbell::lose(const QString& reason, bool heldBack) {
    setHealthy(false);
    if (!m_running) return;
    // A stream that lived a good while starts the waits afresh; one that a
    // server drops at once does not, or it would be asked for again every second.
    if (m_openedAt.isValid() && m_openedAt.elapsed() >= m_timings.longestRetry.count()) {
        m_failures = 0;
        // A stream that lived long but ended held back still counts towards the run of three.
        if (!heldBack) m_heldStreams = 0;
    }
    if (heldBack && ++m_heldStreams >= kHeldStreamsBeforePolling) {
        qCWarning(lcSession).noquote()
            << "Event stream lost (" + reason +
                   "): three streams in a row held their events back. A proxy between this computer and the "
                   "database most likely buffers the event stream: polling for this session";
        m_running = false;
        return;
    }
    m_openedAt.invalidate();
    // 1 s, 2 s, 4 s ... up to the longest, each somewhere in its upper half,
    // so that desktops cut off together do not come back together.
    const auto longest = m_timings.longestRetry.count();
    // With the default timings, no earlier failure gives a base of 1000 ms and a wait of 500 to
    // 1000; three give 8000; six give 64000, cut to 60000. The shift stops at 20 so that a long
    // outage cannot overflow it.
    const auto base = std::min<long long>(longest, m_timings.firstRetry.count() << std::min(m_failures, 20));
    ++m_failures;
    const auto wait = std::uniform_int_distribution<long long>(base / 2, base)(m_jitter);
    qCInfo(lcSession).noquote() << "Event stream lost (" + reason + "), opened again in" << wait << "ms";
    m_retry.start(std::chrono::milliseconds(wait));
    emit reopenScheduled(wait);
}

}  // namespace scriva
