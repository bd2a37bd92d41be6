/*
 * Talks to the database over HTTP about session records and their texts: looks a number up, writes
 * statuses, polls, and clears the text. Requests go through send(), which applies the deadline and
 * turns transport failures into SessionError; getValue() adds the JSON check for the polls, and
 * patch() the shared handling of record updates. The public coroutines catch SessionError, log it
 * and return a result value, so a caller sees an outcome rather than that exception. What an HTTP
 * status means is decided by the method that asked, not by send().
 */
#include "session_link.h"

#include "configuration.h"
#include "session_log.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif
#include <memory>
#include <nlohmann/json.hpp>

namespace scriva {

using Json = nlohmann::ordered_json;

namespace {

// The reply's error, named without its address (which holds the mobile number).
QString describeNetworkError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("connection refused");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("connection closed by the server");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("host not found");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("connection timed out");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("TLS handshake failed");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("network unavailable");
        default: {
            const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
            return QStringLiteral("network error %1")
                .arg(key ? QLatin1String(key) : QLatin1String("unknown"));
        }
    }
}

QByteArray compact(const Json& body) {
    return QByteArray::fromStdString(body.dump());
}

// The number becomes part of the request path: nothing else may get there.
void requireValidNumber(const QString& mobile) {
    if (!isValidMobileNumber(mobile)) throw SessionError("the mobile number is not ten digits");
}

// Follows log_prefix::kClearText, which has the read's words: says that the clear failed.
constexpr char kClearingTheText[] = "clearing the typed text failed: ";

// The TLS handshake failed: the server's certificate was not trusted, or the
// handshake broke off, as it does where a network puts its own certificate in.
class UntrustedCertificateError : public SessionError {
public:
    using SessionError::SessionError;
};

// The body as JSON, or a discarded value when it is not JSON.
Json parseBody(const QByteArray& contentType, const QByteArray& body) {
    return Json::parse(decodeBody(contentType, body).toStdString(), nullptr,
                       /*allow_exceptions=*/false);
}

[[noreturn]] void throwNotJson(int status) {
    // The body came from outside the database (a gateway's page): only the
    // status goes to the log.
    throw SessionError(QStringLiteral("status %1, the answer is not JSON").arg(status).toStdString());
}

// The database's own refusal: a client error with its JSON error, {"error": "..."}.
// A proxy asking for credentials (407) is not the database, whatever it sends.
bool isDatabaseRefusal(int status, const Json& body) {
    // A 401 with {"error": "Permission denied"} passes; a 404 with an HTML page, a 407 or a 500
    // does not.
    if (status < 400 || status >= 500 || status == 407 || !body.is_object()) return false;
    const auto error = body.find("error");
    return error != body.end() && error->is_string();
}

}  // namespace

QString untrustedCertificateText() {
    return QCoreApplication::translate("SessionLink", kUntrustedCertificate);
}

void logRequestFailure(const char* prefix, const QString& error, const char* step) {
    qCDebug(lcSession).noquote() << QLatin1String(prefix) + QLatin1String(step ? step : "") + error;
}

SessionLink::SessionLink(QNetworkAccessManager* network, QString databaseBaseUrl,
                         std::chrono::milliseconds deadline)
    : m_network(network),
      m_baseUrl(withoutTrailingSlashes(std::move(databaseBaseUrl))),
      m_deadline(deadline) {}

// The number goes in unescaped, so it must have passed isValidMobileNumber() before a request is
// sent to the address.
QUrl SessionLink::recordAddress(const QString& mobile) const {
    return QUrl(m_baseUrl + QLatin1String("/sessions/") + mobile + QLatin1String(".json"));
}

QUrl SessionLink::textAddress(const QString& mobile) const {
    return QUrl(m_baseUrl + QLatin1String("/sessions/") + mobile + QLatin1String("/text.json"));
}

// The method counts only when there is a body: without one the request is a GET. An HTTP status
// such as 404 or 500 is returned as an Answer like a 200; SessionError is thrown when there is no
// network manager, the deadline passes or no status arrived.
QCoro::Task<SessionLink::Answer> SessionLink::send(QByteArray method, QUrl address,
                                                   std::optional<QByteArray> body,
                                                   Headers headers) {
    if (!m_network) throw SessionError("no network manager");
    // Copied so that nothing after the wait reads a member of the link.
    const std::chrono::milliseconds limit = m_deadline;
    QNetworkRequest request(address);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("text/plain; charset=utf-8"));
    }
    // Released with deleteLater(), since the coroutine may be resumed from within the reply's own
    // finished signal, where deleting it outright is not allowed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        body ? m_network->sendCustomRequest(request, method, *body) : m_network->get(request),
        [](QNetworkReply* r) { r->deleteLater(); });

    // The deadline covers the whole exchange, not just silence on the line:
    // a stalled server must not let requests pile up.
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // abort() makes the reply finish, which ends the wait below; the flag tells this abort from
    // other failures. The reply is the context object, so the connection ends with it.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&expired, r = reply.get()] {
        expired = true;
        r->abort();
    });
    deadline.start(limit);
    // What the TLS layer found wrong with the certificate, in Qt's fixed words
    // (they never name the host).
    QStringList certificateProblems;
#if QT_CONFIG(ssl)
    // The handler only collects: as ignoreSslErrors() is not called, the handshake still fails.
    // Several certificates of a chain can bring the same words, which are kept once.
    const QMetaObject::Connection tlsWatch = QObject::connect(
        reply.get(), &QNetworkReply::sslErrors, [&certificateProblems](const QList<QSslError>& errors) {
            for (const QSslError& error : errors) {
                const QString problem = error.errorString();
                if (!certificateProblems.contains(problem)) certificateProblems << problem;
            }
        });
#endif
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();
#if QT_CONFIG(ssl)
    // The handler writes to a local list, while the reply lives on until the event loop deletes
    // it.
    QObject::disconnect(tlsWatch);
#endif

    // Tested before the status: a reply aborted in mid-body already has one, and its cut body
    // would pass for an answer.
    if (expired) {
        throw SessionError(
            QStringLiteral("no answer within %1 ms").arg(limit.count()).toStdString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        QString error = describeNetworkError(reply->error());
        if (reply->error() == QNetworkReply::SslHandshakeFailedError || !certificateProblems.isEmpty()) {
            if (!certificateProblems.isEmpty()) {
                error += QLatin1String(": ") + certificateProblems.join(QLatin1String("; "));
            }
            throw UntrustedCertificateError(error.toStdString());
        }
        throw SessionError(error.toStdString());
    }
    co_return Answer{status.toInt(),
                     reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                     reply->rawHeader("ETag"), reply->readAll()};
}

QCoro::Task<SessionLink::Value> SessionLink::getValue(QString mobile, QUrl address,
                                                      Headers headers) {
    requireValidNumber(mobile);
    const Answer answer =
        co_await send("GET", std::move(address), std::nullopt, std::move(headers));
    // The parsed value serves only as a check; callers get the decoded text. The check precedes
    // the status test, so an HTML error page throws, while a 401 with a JSON body gives an empty
    // Value.
    if (parseBody(answer.contentType, answer.body).is_discarded()) throwNotJson(answer.status);
    if (answer.status != 200) co_return Value{};  // an answer that carries nothing
    QString text = decodeBody(answer.contentType, answer.body);
    // A stored string "null" keeps its JSON quotes here and so is not taken for an empty place.
    if (text == QLatin1String("null"))
        co_return Value{std::nullopt, answer.etag, true};  // nothing stored there
    co_return Value{std::move(text), answer.etag, true};
}

// A malformed number is settled without a request. Status 200 with null gives NotRegistered, 200
// with a record Registered, and 401 with the database's JSON error NotRegistered; a 500, or a 404
// without such an error, ends as NetworkError.
QCoro::Task<LoginLookup> SessionLink::lookupLogin(QString mobile) {
    if (!isValidMobileNumber(mobile)) co_return LoginLookup::NotRegistered;
    try {
        const Answer answer = co_await send("GET", recordAddress(mobile), std::nullopt);
        const Json record = parseBody(answer.contentType, answer.body);
        if (record.is_discarded()) throwNotJson(answer.status);
        if (answer.status == 200) {
            co_return record.is_null() ? LoginLookup::NotRegistered : LoginLookup::Registered;
        }
        if (isDatabaseRefusal(answer.status, record)) co_return LoginLookup::NotRegistered;
        // A server error, or a client error the database did not word.
        throw SessionError(QStringLiteral("answered status %1").arg(answer.status).toStdString());
    } catch (const UntrustedCertificateError& error) {
        // UntrustedCertificateError derives from SessionError, so this handler must stay ahead of
        // the general one.
        logRequestFailure(log_prefix::kLoginLookup, QString::fromStdString(error.what()));
        co_return LoginLookup::UntrustedCertificate;
    } catch (const SessionError& error) {
        logRequestFailure(log_prefix::kLoginLookup, QString::fromStdString(error.what()));
        co_return LoginLookup::NetworkError;
    }
}

// True means that an answer arrived, not that the write was accepted: a 500 gives true as well.
// logPrefix and step are held as pointers across the wait, so their strings must outlive it.
QCoro::Task<bool> SessionLink::patch(QString mobile, QByteArray body, const char* logPrefix, const char* step) {
    try {
        requireValidNumber(mobile);
        // The answer to a PATCH is not looked at: any status counts as done.
        co_await send("PATCH", recordAddress(mobile), body);
        co_return true;
    } catch (const SessionError& error) {
        logRequestFailure(logPrefix, QString::fromStdString(error.what()), step);
        co_return false;
    }
}

QCoro::Task<bool> SessionLink::updateStatusForLogin(QString mobile) {
    Json body;
    body[record::kScrivaStatus] = record::kLoginPage;
    body[record::kConnectionStatus] = record::kOffline;
    body[record::kWinStatus] = record::kWindows;
    co_return co_await patch(std::move(mobile), compact(body), log_prefix::kUpdateStatus);
}

QCoro::Task<bool> SessionLink::updateServerStatus(QString mobile, QString connectionStatus,
                                                  std::optional<QString> scrivaStatus) {
    Json body = Json::object();
    // PATCH changes the keys it carries, so leaving this one out keeps the stored status.
    if (scrivaStatus) body[record::kScrivaStatus] = scrivaStatus->toStdString();
    body[record::kConnectionStatus] = connectionStatus.toStdString();
    co_return co_await patch(std::move(mobile), compact(body), log_prefix::kUpdateServerStatus);
}

QCoro::Task<bool> SessionLink::clearText(QString mobile) {
    Json body;
    // A null in a PATCH removes the key. No condition is attached, so a text that arrived since
    // the last read goes too.
    body[record::kText] = nullptr;
    co_return co_await patch(std::move(mobile), compact(body), log_prefix::kClearText, kClearingTheText);
}

// Clears the text only while it is still the one that etag was read with, as fetchText() returns
// it. If a new text has replaced it, the database answers 412, the newer text stays and the result
// is Changed. Unlike in patch(), the status matters: one other than 200, 204 or 412 is logged and
// gives Failed.
QCoro::Task<TextClear> SessionLink::clearTextIfUnchanged(QString mobile, QByteArray etag) {
    try {
        requireValidNumber(mobile);
        // (Headers built outside the co_await: GCC 12 rejects a braced list there.)
        Headers condition;
        condition.append({QByteArray("if-match"), etag});
        const Answer answer =
            co_await send("PUT", textAddress(mobile), QByteArray("null"), condition);
        if (answer.status == 200 || answer.status == 204) co_return TextClear::Cleared;
        if (answer.status == 412) co_return TextClear::Changed;
        throw SessionError(QStringLiteral("answered status %1").arg(answer.status).toStdString());
    } catch (const SessionError& error) {
        logRequestFailure(log_prefix::kClearText, QString::fromStdString(error.what()), kClearingTheText);
        co_return TextClear::Failed;
    }
}

QCoro::Task<StatusPoll> SessionLink::fetchStatus(QString mobile) {
    try {
        // The number is copied, not moved: the order in which arguments are evaluated is
        // unspecified, and recordAddress(mobile) in the same call still needs it.
        const Value record = co_await getValue(mobile, recordAddress(mobile));
        // An answer other than 200 with a JSON body is not a failed poll; it just brings no
        // status.
        co_return StatusPoll{
            false, record.text ? std::optional(parseSessionStatus(*record.text)) : std::nullopt};
    } catch (const UntrustedCertificateError& error) {
        logRequestFailure(log_prefix::kCheckDictoStatus, QString::fromStdString(error.what()));
        co_return StatusPoll{true, std::nullopt, true};
    } catch (const SessionError& error) {
        logRequestFailure(log_prefix::kCheckDictoStatus, QString::fromStdString(error.what()));
        co_return StatusPoll{true, std::nullopt};
    }
}

QCoro::Task<TextPoll> SessionLink::fetchText(QString mobile) {
    try {
        Headers askForEtag;
        // The database sends an ETag when this header asks for it; clearTextIfUnchanged() needs it
        // for its condition.
        askForEtag.append({QByteArray("X-Firebase-ETag"), QByteArray("true")});
        const Value text = co_await getValue(mobile, textAddress(mobile), askForEtag);
        // The last field separates two cases without a text: a 200 with null sets it, while
        // another status leaves Value's default.
        co_return TextPoll{false, text.text ? std::optional(parseTextValue(*text.text)) : std::nullopt,
                           text.etag, text.answered};
    } catch (const SessionError& error) {
        logRequestFailure(log_prefix::kFetchText, QString::fromStdString(error.what()));
        co_return TextPoll{true, std::nullopt, {}, false};
    }
}

}  // namespace scriva
