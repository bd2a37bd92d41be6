#include "session_database.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <stdexcept>

namespace scriva::test {

namespace {

QByteArray send(const QString& url, const QByteArray& method, const QByteArray& body) {
    static QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager.sendCustomRequest(request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(10)));
    if (reply->error() != QNetworkReply::NoError) {
        throw std::runtime_error("session database " + method.toStdString() + " failed: " +
                                 reply->errorString().toStdString());
    }
    return reply->readAll();
}

}  // namespace

QString SessionDatabase::url() {
    QFile file(qEnvironmentVariable("SCRIVA_TEST_RTDB_STATE") + QStringLiteral("/url"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

SessionDatabase::SessionDatabase(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

nlohmann::ordered_json SessionDatabase::record(const QString& mobile) const {
    const QByteArray body = send(m_baseUrl + "/sessions/" + mobile + ".json", "GET", {});
    return nlohmann::ordered_json::parse(body.toStdString());
}

void SessionDatabase::patch(const QString& mobile, const nlohmann::ordered_json& fields) const {
    send(m_baseUrl + "/sessions/" + mobile + ".json", "PATCH", QByteArray::fromStdString(fields.dump()));
}

void SessionDatabase::put(const QString& mobile, const nlohmann::ordered_json& record) const {
    send(m_baseUrl + "/sessions/" + mobile + ".json", "PUT", QByteArray::fromStdString(record.dump()));
}

}  // namespace scriva::test
