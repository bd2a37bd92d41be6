#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "session_record.h"

namespace scriva {

// Prefixes of the debug line each routine writes when its request fails.
namespace log_prefix {
inline constexpr char kUpdateStatus[] = "Update status error: ";
inline constexpr char kUpdateServerStatus[] = "Update server status error: ";
inline constexpr char kCheckDictoStatus[] = "Error checking dicto_status: ";
inline constexpr char kFetchText[] = "Error fetching text: ";
// The clears log under the read's words, followed by a step that names the
// clear: every failure on a text's way through, read or clear, starts alike.
inline constexpr const char* kClearText = kFetchText;
inline constexpr char kLoginLookup[] = "Login lookup error: ";
}  // namespace log_prefix

// Shown when the TLS handshake fails: most often a network that inspects
// secure traffic presents a certificate of its own that this computer does
// not trust, which only the network's administrator can put right.
inline constexpr char kUntrustedCertificate[] =
    QT_TRANSLATE_NOOP("SessionLink", "The connection's certificate is not trusted. If your network inspects secure "
                                     "traffic, ask your administrator.");
// kUntrustedCertificate, translated where a translation is installed.
QString untrustedCertificateText();

// NotRegistered: no record, or the database itself refused the read (a 4xx
// with its JSON error). NetworkError: no answer, a server error, or an answer
// that did not come from the database (a proxy's 407, a page that is not JSON).
// UntrustedCertificate: the TLS handshake failed, for the connection's certificate.
enum class LoginLookup { Registered, NotRegistered, NetworkError, UntrustedCertificate };

// Outcome of a status poll: failed (and logged), nothing carried (no record,
// or a JSON answer with a status other than 200), or the record's state keys.
// untrustedCertificate: the poll failed in the TLS handshake.
struct StatusPoll {
    bool failed = false;
    std::optional<SessionStatus> status;
    bool untrustedCertificate = false;
};

// Outcome of a text poll: failed (and logged), no text, or the text; with the
// ETag of the stored value when the database gave one. Answered: the database
// said what it holds (200); another status leaves that unknown.
struct TextPoll {
    bool failed = false;
    std::optional<QString> text;
    QByteArray etag;
    bool answered = false;
};

// Outcome of a conditional text clear.
enum class TextClear {
    Cleared,  // the database removed the text it still held
    Changed,  // 412: it holds another value now (a newer text, or none)
    Failed,   // not sent, no answer, or another status (logged)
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

    // GET of the record: registered when it answers 200 with anything but
    // "null" (see LoginLookup). Failures are logged with "Login lookup error: ".
    QCoro::Task<LoginLookup> lookupLogin(QString mobile);
    // PATCH scriva_status "LoginPage", connectionStatus "offline", Win_Status "Windows".
    // Failures are logged with "Update status error: "; returns whether it was sent.
    QCoro::Task<bool> updateStatusForLogin(QString mobile);
    // PATCH scriva_status (only when given), then connectionStatus. Failures are
    // logged with "Update server status error: "; returns whether it was sent.
    QCoro::Task<bool> updateServerStatus(QString mobile, QString connectionStatus,
                                         std::optional<QString> scrivaStatus = std::nullopt);
    // GET of the record; failures logged with "Error checking dicto_status: ".
    // Only JSON comes from the database: any other body (a gateway's page,
    // whatever its status) is a failed read, for this and fetchText.
    QCoro::Task<StatusPoll> fetchStatus(QString mobile);
    // GET of the text, asking for its ETag (X-Firebase-ETag: true); failures
    // logged with "Error fetching text: ".
    QCoro::Task<TextPoll> fetchText(QString mobile);
    // PUT null to the text with if-match: etag, so the database removes the
    // text only while it still holds the value that etag names. Repeating it
    // is safe: it can never erase another text. Failures logged with
    // "Error fetching text: clearing the typed text failed: " (kClearText).
    QCoro::Task<TextClear> clearTextIfUnchanged(QString mobile, QByteArray etag);
    // PATCH text = null, for a database that gives no ETag; failures logged
    // as for clearTextIfUnchanged.
    QCoro::Task<bool> clearText(QString mobile);

    std::chrono::milliseconds deadline() const { return m_deadline; }
    QNetworkAccessManager* network() const { return m_network; }

private:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray etag;
        QByteArray body;
    };
    struct Value {
        std::optional<QString> text;  // nothing when the answer is not 200 or "null"
        QByteArray etag;
        bool answered = false;  // 200
    };
    // Sends one request; throws SessionError when nothing was received in time,
    // UntrustedCertificateError when the TLS handshake failed.
    QCoro::Task<Answer> send(QByteArray method, QUrl address, std::optional<QByteArray> body,
                             Headers headers = {});
    // GET of address: the answer as text, or nothing when it is not 200 or
    // "null". Throws SessionError for a body that is not JSON.
    QCoro::Task<Value> getValue(QString mobile, QUrl address, Headers headers = {});
    // A failure is logged as logPrefix, then step (when given) and the error.
    QCoro::Task<bool> patch(QString mobile, QByteArray body, const char* logPrefix, const char* step = nullptr);

    QPointer<QNetworkAccessManager> m_network;
    QString m_baseUrl;
    std::chrono::milliseconds m_deadline;
};

// Writes "<prefix><step><error>" to the debug log; step names the part of a
// routine that failed, where the prefix alone would mislead.
void logRequestFailure(const char* prefix, const QString& error, const char* step = nullptr);

}  // namespace scriva
