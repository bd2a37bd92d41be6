#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace scriva {

// What a proxy server asks for.
struct ProxyLogin {
    QString user;
    QString password;
};

// The operating system's store for secrets, with one entry per name
// (Linux: the Secret Service through QtKeychain; Windows: Credential
// Manager). Each operation returns why the store could not be used, or an
// empty text when it could; a store that is missing is not an error of the
// program, only a reason to keep the login for the session alone.
class CredentialStore {
public:
    struct Read {
        std::optional<ProxyLogin> login;  // nothing: no entry, or the store failed
        QString problem;
    };

    // The platform's store; entries are named "Scriva" and the given name.
    static std::unique_ptr<CredentialStore> create();

    virtual ~CredentialStore() = default;
    virtual QCoro::Task<Read> read(QString entry) = 0;
    // Replaces the entry.
    virtual QCoro::Task<QString> write(QString entry, ProxyLogin login) = 0;
    // An entry that is not there counts as removed.
    virtual QCoro::Task<QString> remove(QString entry) = 0;
};

}  // namespace scriva
