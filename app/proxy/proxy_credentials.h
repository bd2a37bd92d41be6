#pragma once

#include "credential_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QAuthenticator;
class QJSEngine;
class QQmlEngine;
class QNetworkAccessManager;
class QNetworkProxy;

namespace scriva {

// The user name and password a proxy server asks for (HTTP 407), per proxy
// server (host and port), for every request of the process's network
// manager.
//
// The network manager asks for them in the middle of a request and needs the
// answer at once; the user cannot be asked there without a nested event
// loop. So a request that meets the proxy while no login is known fails
// (as a network error), and the user is asked in the background: once per
// proxy server, however many requests fail meanwhile. Requests after the
// answer carry the login. A login the proxy refuses is dropped and the user
// is asked again, with the user name already filled in. When the user
// declines, that proxy's requests keep failing until the program starts
// again; it does not ask again on its own.
//
// Before asking, it looks in the operating system's credential store, and
// uses what it finds there without asking. The user's answer goes into the
// store when the user asks for it (and an earlier entry comes out when the
// user no longer does); without a usable store the login is kept for the
// session alone. Logins are held in memory and in that store only, never in
// the preferences or the log.
//
// QML shows the question (one dialog for the whole window) from the
// properties below when credentialsWanted() is emitted, and answers with
// provide() or decline().
//
// One per process: it puts a filter in front of the message handler that is
// installed when it is made (the log file's), and takes it out when it goes.
class ProxyCredentials : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "host:port" of the proxy server being asked about.
    Q_PROPERTY(QString proxyAddress READ proxyAddress NOTIFY questionChanged)
    // The user name tried before, when the proxy refused it.
    Q_PROPERTY(QString userName READ userName NOTIFY questionChanged)
    Q_PROPERTY(bool refused READ refused NOTIFY questionChanged)
    // Whether the last login came from the credential store (the box starts ticked).
    Q_PROPERTY(bool remembered READ remembered NOTIFY questionChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY questionChanged)
public:
    ProxyCredentials(QNetworkAccessManager* network, std::unique_ptr<CredentialStore> store,
                     QObject* parent = nullptr);
    ~ProxyCredentials() override;

    // The QML singleton (import Scriva.Proxy): the process's one instance,
    // made and kept by C++ (null before it is made).
    static ProxyCredentials* create(QQmlEngine*, QJSEngine*);

    QString proxyAddress() const { return m_queue.isEmpty() ? QString() : m_queue.front(); }
    QString userName() const;
    bool refused() const;
    bool remembered() const;
    bool asking() const { return !m_queue.isEmpty(); }

    // The user's answer to the question being asked; remember: keep it in
    // the credential store.
    Q_INVOKABLE void provide(const QString& user, const QString& password, bool remember);
    Q_INVOKABLE void decline();

    // The name of a proxy server's entry in the credential store.
    static QString storeEntry(const QString& proxyAddress);

signals:
    // A question is waiting for the user (the properties describe it).
    void credentialsWanted();
    void questionChanged();

private:
    static inline ProxyCredentials* s_instance = nullptr;
    struct Proxy {
        std::optional<ProxyLogin> login;
        bool handedOut = false;   // the network manager has had the login
        bool storeRead = false;   // the credential store was looked in
        bool storeReading = false;  // and has not answered yet
        bool inStore = false;     // the store holds a login this program put or found there
        bool declined = false;
        bool refused = false;     // the last login was refused
        QString refusedUser;
        bool fromStore = false;   // the last login came from the store
    };

    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    // Gives the network manager entry's login, unless it has had it; says whether it did.
    static bool handOut(Proxy& entry, QAuthenticator* authenticator);
    QCoro::Task<> lookInStore(QString address);
    QCoro::Task<> keepInStore(QString address, ProxyLogin login);
    QCoro::Task<> forget(QString address);
    void ask(const QString& address);
    void showQuestion();
    void answered();
    void logStoreProblem(const QString& problem);

    std::shared_ptr<CredentialStore> m_store;
    QHash<QString, Proxy> m_proxies;
    QStringList m_queue;  // proxy servers waiting for the user; the first is being asked about
    bool m_storeProblemLogged = false;
};

}  // namespace scriva
