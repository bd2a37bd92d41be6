/*
 * Turns timer ticks and doorbell rings into checkDue, reads the session record in check, and
 * writes this program's own status back. checkDue only asks for a check: running it and passing
 * the outcome to answer or answerFailure is left to the caller. The stream's health is shared
 * state, setting the timer's pace and deciding whether a check reports a text.
 */
#include "status_monitor.h"

#include "background_task.h"
#include "guarded.h"
#include "relay_log.h"

namespace scriva {

StatusRow statusRowFor(const std::optional<QString>& dictoStatus) {
    static constexpr struct {
        const char* dictoStatus;
        StatusRow row;
    } rows[] = {
        {record::kConnectCom, {true, StatusDetail::ReadyToType, record::kTypingMood, record::kOnline}},
        {record::kDictoHomePage, {false, StatusDetail::PhoneOnHomePage, record::kScrivaHomepage, record::kOnline}},
        {record::kConnectApp, {false, StatusDetail::PhoneInAppMode, record::kScrivaHomepage, record::kOffline}},
        {record::kBackground, {false, StatusDetail::PhoneClosed, record::kScrivaHomepage, record::kOffline}},
    };
    if (dictoStatus) {
        for (const auto& entry : rows) {
            if (*dictoStatus == QLatin1String(entry.dictoStatus)) return entry.row;
        }
    }
    // Reached for a missing status as well as an unlisted one, so both count as not connected.
    return {false, StatusDetail::AcceptRequest, record::kScrivaHomepage, record::kOffline};
}

StatusMonitor::StatusMonitor(SessionLink& session, QString mobileNumber, Periods periods)
    : m_session(session), m_mobileNumber(std::move(mobileNumber)), m_periods(periods) {
    connect(&m_timer, &QTimer::timeout, this, &StatusMonitor::checkDue);
    setPace();
}

void StatusMonitor::start() {
    m_timer.start();
}

void StatusMonitor::stop() {
    m_timer.stop();
}

void StatusMonitor::followDoorbell(SessionDoorbell* doorbell) {
    m_streamHealthy = doorbell->healthy();
    connect(doorbell, &SessionDoorbell::statusMayHaveChanged, this, [this] {
        // The doorbell stays connected after stop(), so the timer's state is what keeps its rings
        // from asking for checks.
        if (m_timer.isActive()) emit checkDue();
    });
    connect(doorbell, &SessionDoorbell::healthChanged, this, [this](bool healthy) {
        m_streamHealthy = healthy;
        setPace();
    });
    // The doorbell may be healthy already: with the default periods this moves the interval from
    // 2000 ms to 10000 ms.
    setPace();
}

void StatusMonitor::setPace() {
    const auto period = m_streamHealthy ? m_periods.safetyRead : m_periods.statusPoll;
    // Setting an equal interval would still restart the countdown and push the next check back.
    if (m_timer.intervalAsDuration() == period) return;
    m_timer.setInterval(period);  // restarts a running timer
}

QCoro::Task<StatusCheck> StatusMonitor::check() {
    const StatusPoll poll = co_await guarded(this, m_session.fetchStatus(m_mobileNumber));
    // A read can succeed without a record: failed is then false, seen is empty and row keeps its
    // default.
    if (poll.failed || !poll.status) {
        co_return StatusCheck{
            .failed = poll.failed, .untrustedCertificate = poll.untrustedCertificate, .seen = std::nullopt};
    }
    if (poll.status->holdsText && m_streamHealthy) emit textSeen();
    co_return StatusCheck{.failed = false, .seen = poll.status, .row = statusRowFor(poll.status->dictoStatus)};
}

void StatusMonitor::answer(const StatusCheck& check) {
    if (!check.seen) return;
    const QString scrivaStatus = QString::fromUtf8(check.row.scrivaStatus);
    const QString connectionStatus = QString::fromUtf8(check.row.connectionStatus);
    // Compared with what this check read, so a record already in step causes no write; one
    // differing value rewrites both.
    if (check.seen->scrivaStatus != scrivaStatus || check.seen->connectionStatus != connectionStatus) {
        writeStatus(connectionStatus, scrivaStatus);
    }
}

void StatusMonitor::answerFailure() {
    writeStatus(QLatin1String(record::kOffline), QString::fromUtf8(record::kScrivaHomepage));
}

void StatusMonitor::writeStatus(const QString& connectionStatus, std::optional<QString> scrivaStatus) {
    // A failure leaves a debug line only.
    startInBackground(lcRelay(), "Writing the status",
                      m_session.updateServerStatus(m_mobileNumber, connectionStatus, std::move(scrivaStatus)));
}

}  // namespace scriva
