/*
 * Keeps proxy logins in Windows Credential Manager behind the CredentialStore interface. Each
 * operation turns the entry name into a target name, makes one win32 call and reports a failure as
 * text, with an empty text for success.
 */
#include "credential_store.h"
#include "win32/credential_manager.h"

namespace scriva {

namespace {

// For example, "CredReadW" and 5 give "CredReadW failed with Windows error 5".
QString systemError(const char* what, unsigned long error) {
    return QStringLiteral("%1 failed with Windows error %2").arg(QLatin1String(what)).arg(error);
}

// Windows Credential Manager: targets "Scriva: <entry>", each with the user
// name as its user and the password as its secret. The calls return at once,
// so nothing here waits.
class CredentialManagerStore : public CredentialStore {
public:
    // Nothing is awaited here, so the task finishes without suspending; ProxyCredentials counts on
    // that to hand the login out within the same authentication request.
    QCoro::Task<Read> read(QString entry) override {
        win32::Credential credential;
        unsigned long error = 0;
        Read result;
        switch (win32::readCredential(target(entry), credential, error)) {
        case win32::CredentialRead::Found:
            result.login = ProxyLogin{QString::fromStdWString(credential.user),
                                      QString::fromStdWString(credential.secret)};
            break;
        // Both fields stay empty, which tells the caller that the store works but holds no login.
        case win32::CredentialRead::NotFound:
            break;
        case win32::CredentialRead::Failed:
            result.problem = systemError("CredReadW", error);
            break;
        }
        co_return result;
    }

    QCoro::Task<QString> write(QString entry, ProxyLogin login) override {
        unsigned long error = 0;
        const bool written = win32::writeCredential(
            target(entry), {login.user.toStdWString(), login.password.toStdWString()}, error);
        co_return written ? QString() : systemError("CredWriteW", error);
    }

    QCoro::Task<QString> remove(QString entry) override {
        unsigned long error = 0;
        co_return win32::deleteCredential(target(entry), error) ? QString() : systemError("CredDeleteW", error);
    }

private:
    // Shared by all three operations, so they meet at the same credential; with another prefix,
    // logins already stored would no longer be found.
    static std::wstring target(const QString& entry) { return (QStringLiteral("Scriva: ") + entry).toStdWString(); }
};

}  // namespace

std::unique_ptr<CredentialStore> CredentialStore::create() {
    return std::make_unique<CredentialManagerStore>();
}

}  // namespace scriva
