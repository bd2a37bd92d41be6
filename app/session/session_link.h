#pragma once

#include "session_record.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace scriva {

// Prefixes of the debug line each routine writes when its request fails.
namespace log_prefix {
inline constexpr char kUpdateStatus[] = "Update status error: ";
inline constexpr char kUpdateServerStatus[] = "Update server status error: ";
inline constexpr char kCheckDictoStatus[] = "Error checking dicto_status: ";
inline constexpr char kFetchText[] = "Error fetching text: ";
}  // namespace log_prefix

enum class LoginLookup { Registered, NotRegistered, NetworkError };

// Outcome of a status poll: failed (and logged), nothing carried (no record,
// or a status other than 200), or the record's state keys.
struct StatusPoll {
    bool failed = false;
    std::optional<SessionStatus> status;
};

// Outcome of a text poll: failed (and logged), no text, or the text.
struct TextPoll {
    bool failed = false;
    std::optional<QString> text;
};

// Every request this program sends to the session database, over its REST
// interface. One network manager for the process; every request has a
// deadline, after which it counts as failed. Requests for a mobile number
// that is not ten digits fail without being sent. Debug lines never hold
// dictated text, the number or the address.
class SessionLink {
public:
    SessionLink(QNetworkAccessManager* network, QString databaseBaseUrl,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

    QUrl recordAddress(const QString& mobile) const;
    QUrl textAddress(const QString& mobile) const;

    // GET of the record: registered when it answers 200 with anything but "null".
    QCoro::Task<LoginLookup> lookupLogin(QString mobile);
    // PATCH scriva_status "LoginPage", connectionStatus "offline", Win_Status "Windows".
    // Failures are logged with "Update status error: "; returns whether it was sent.
    QCoro::Task<bool> updateStatusForLogin(QString mobile);
    // PATCH scriva_status (only when given), then connectionStatus. Failures are
    // logged with "Update server status error: "; returns whether it was sent.
    QCoro::Task<bool> updateServerStatus(QString mobile, QString connectionStatus,
                                         std::optional<QString> scrivaStatus = std::nullopt);
    // GET of the record; failures logged with "Error checking dicto_status: ".
    QCoro::Task<StatusPoll> fetchStatus(QString mobile);
    // GET of the text; failures logged with "Error fetching text: ".
    QCoro::Task<TextPoll> fetchText(QString mobile);
    // PATCH text = null; failures logged with "Error fetching text: ".
    QCoro::Task<bool> clearText(QString mobile);

    std::chrono::milliseconds deadline() const { return m_deadline; }

private:
    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    // Sends one request; throws SessionError when nothing was received in time.
    QCoro::Task<Answer> send(QByteArray method, QUrl address, std::optional<QByteArray> body);
    // GET of address: the answer as text, or nothing when it is not 200 or "null".
    QCoro::Task<std::optional<QString>> getValue(QString mobile, QUrl address);
    QCoro::Task<bool> patch(QString mobile, QByteArray body, const char* logPrefix);

    QPointer<QNetworkAccessManager> m_network;
    QString m_baseUrl;
    std::chrono::milliseconds m_deadline;
};

// Writes "<prefix><error>" to the debug log.
void logRequestFailure(const char* prefix, const QString& error);

}  // namespace scriva
