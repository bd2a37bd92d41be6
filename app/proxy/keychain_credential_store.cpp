#include "credential_store.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>

#include <qt6keychain/keychain.h>

namespace scriva {

namespace {

// QtKeychain's own text is often just "Unknown error".
QString problemOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("no Secret Service or KWallet answers");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("the user did not unlock it");
    case QKeychain::AccessDenied:
        return QStringLiteral("access denied: ") + job.errorString();
    default:
        return QStringLiteral("QtKeychain error %1: %2").arg(int(job.error())).arg(job.errorString());
    }
}

// The Secret Service (or KWallet) through QtKeychain. The user name and the
// password go together as one secret, a small JSON object.
class KeychainCredentialStore : public CredentialStore {
public:
    QCoro::Task<Read> read(QString entry) override {
        QKeychain::ReadPasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(entry);
        co_await run(job);
        Read result;
        if (job.error() == QKeychain::EntryNotFound) co_return result;
        if (job.error() != QKeychain::NoError) {
            result.problem = problemOf(job);
            co_return result;
        }
        const QJsonObject secret = QJsonDocument::fromJson(job.textData().toUtf8()).object();
        if (!secret.value(QStringLiteral("user")).isString() || !secret.value(QStringLiteral("password")).isString()) {
            result.problem = QStringLiteral("the stored entry is not one this program wrote");
            co_return result;
        }
        result.login = ProxyLogin{secret.value(QStringLiteral("user")).toString(),
                                  secret.value(QStringLiteral("password")).toString()};
        co_return result;
    }

    QCoro::Task<QString> write(QString entry, ProxyLogin login) override {
        QKeychain::WritePasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(entry);
        const QJsonObject secret{{QStringLiteral("user"), login.user}, {QStringLiteral("password"), login.password}};
        job.setTextData(QString::fromUtf8(QJsonDocument(secret).toJson(QJsonDocument::Compact)));
        co_await run(job);
        co_return job.error() == QKeychain::NoError ? QString() : problemOf(job);
    }

    QCoro::Task<QString> remove(QString entry) override {
        QKeychain::DeletePasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(entry);
        co_await run(job);
        const bool gone = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
        co_return gone ? QString() : problemOf(job);
    }

private:
    static QString service() { return QStringLiteral("Scriva"); }

    // The job lives in the caller's frame until it has finished: the frame
    // stays suspended here until then.
    static QCoro::Task<> run(QKeychain::Job& job) {
        job.start();  // queued: finished cannot come before the wait below is in place
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
};

}  // namespace

std::unique_ptr<CredentialStore> CredentialStore::create() {
    return std::make_unique<KeychainCredentialStore>();
}

}  // namespace scriva
