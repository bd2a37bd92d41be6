#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

#include "session_doorbell.h"
#include "session_link.h"
#include "session_state.h"

namespace scriva {

// What a status check makes of the phone app's dicto_status: whether the
// phone is connected, what the status detail says of it, and what this
// program answers in the record.
struct StatusRow {
    bool connected;
    StatusDetail detail;
    const char* scrivaStatus;
    const char* connectionStatus;
};
StatusRow statusRowFor(const std::optional<QString>& dictoStatus);

// The outcome of one status check: failed (logged by the request), nothing
// carried (no record, or an answer other than 200), or the record's state
// with its row. untrustedCertificate: failed on a certificate this computer
// does not trust.
struct StatusCheck {
    bool failed = false;
    bool untrustedCertificate = false;
    std::optional<SessionStatus> seen;
    StatusRow row = statusRowFor(std::nullopt);
};

// Follows the phone app's state in one session record: when to look, what a
// look finds, and what this program writes back.
//
// Checks fall due every statusPoll. With a doorbell whose stream is healthy
// they come from its rings instead, plus a safety read every safetyRead,
// because a stream can die without a sign: a check that then finds a text in
// the record says so (textSeen), for the text relay to fetch it.
class StatusMonitor : public QObject {
    Q_OBJECT
public:
    struct Periods {
        std::chrono::milliseconds statusPoll{2000};
        std::chrono::milliseconds safetyRead{10000};
    };

    StatusMonitor(SessionLink& session, QString mobileNumber, Periods periods);

    // Checks fall due (checkDue) until stop().
    void start();
    void stop();
    // Rings of doorbell make checks due at once, and its health sets the pace.
    void followDoorbell(SessionDoorbell* doorbell);

    QCoro::Task<StatusCheck> check();
    // Writes the row's values into the record when it holds others; not waited for.
    void answer(const StatusCheck& check);
    // After a failed check: this program is offline, on its home page.
    void answerFailure();
    // Writes connectionStatus (and scrivaStatus when given); not waited for.
    void writeStatus(const QString& connectionStatus, std::optional<QString> scrivaStatus);

signals:
    void checkDue();
    void textSeen();

private:
    void setPace();

    SessionLink& m_session;
    const QString m_mobileNumber;
    const Periods m_periods;
    QTimer m_timer;
    bool m_streamHealthy = false;
};

}  // namespace scriva
