#include "proxy_credentials.h"

#include "background_task.h"
#include "guarded.h"
#include "proxy_log.h"

#include <QAuthenticator>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <cstdio>

namespace scriva {

namespace {

// Qt warns each time it replaces a proxy login it has cached, and the cache
// key in its text holds the user name ("overriding active cache entry
// 'auth:proxy-http://USER@host:port'"): that happens whenever a login is
// refused or replaced. The log never holds user names, so those lines go.
QtMessageHandler g_nextHandler = nullptr;

void withoutProxyLoginKeys(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(u"QNetworkAccessCache::addEntry: overriding active cache entry 'auth:proxy")) return;
    if (g_nextHandler) {
        g_nextHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

QString addressOf(const QNetworkProxy& proxy) {
    const QString host = proxy.hostName().contains(u':') ? u'[' + proxy.hostName() + u']' : proxy.hostName();
    return host + u':' + QString::number(proxy.port());
}

}  // namespace

ProxyCredentials::ProxyCredentials(QNetworkAccessManager* network, std::unique_ptr<CredentialStore> store,
                                   QObject* parent)
    : QObject(parent), m_store(std::move(store)) {
    g_nextHandler = qInstallMessageHandler(withoutProxyLoginKeys);
    // Direct: the network manager reads the authenticator as soon as the
    // slot returns.
    connect(network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &ProxyCredentials::onProxyAuthenticationRequired, Qt::DirectConnection);
    s_instance = this;
}

ProxyCredentials* ProxyCredentials::create(QQmlEngine*, QJSEngine*) {
    if (s_instance) QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

ProxyCredentials::~ProxyCredentials() {
    if (s_instance == this) s_instance = nullptr;
    qInstallMessageHandler(g_nextHandler);
    g_nextHandler = nullptr;
}

QString ProxyCredentials::storeEntry(const QString& proxyAddress) {
    return QStringLiteral("proxy server ") + proxyAddress;
}

QString ProxyCredentials::userName() const {
    return asking() ? m_proxies.value(m_queue.front()).refusedUser : QString();
}

bool ProxyCredentials::refused() const {
    return asking() && m_proxies.value(m_queue.front()).refused;
}

bool ProxyCredentials::remembered() const {
    return asking() && m_proxies.value(m_queue.front()).fromStore;
}

bool ProxyCredentials::handOut(Proxy& entry, QAuthenticator* authenticator) {
    if (!entry.login || entry.handedOut) return false;
    authenticator->setUser(entry.login->user);
    authenticator->setPassword(entry.login->password);
    entry.handedOut = true;
    return true;
}

void ProxyCredentials::onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator) {
    const QString address = addressOf(proxy);
    Proxy& entry = m_proxies[address];
    if (entry.login) {
        if (handOut(entry, authenticator)) return;
        // The network manager answers later connections from its own cache
        // of what it got here; it asks again only when the proxy turned the
        // login down.
        qCInfo(lcProxy).noquote() << "The proxy server" << address << "refused the user name and password";
        entry.refused = true;
        entry.refusedUser = entry.login->user;
        entry.login.reset();
        entry.handedOut = false;
        ask(address);
        return;
    }
    if (entry.declined || entry.storeReading) return;  // the store's answer decides whether to ask
    if (!entry.storeRead) {
        entry.storeRead = true;
        entry.storeReading = true;
        qCInfo(lcProxy).noquote() << "The proxy server" << address << "asks for a user name and password";
        startInBackground(lcProxy(), "Reading the proxy login from the credential store", lookInStore(address));
        // A store that answers at once (Credential Manager) serves this request too.
        handOut(m_proxies[address], authenticator);
        return;
    }
    ask(address);
}

QCoro::Task<> ProxyCredentials::lookInStore(QString address) {
    const std::shared_ptr<CredentialStore> store = m_store;
    CredentialStore::Read read;
    try {
        read = co_await guarded(this, store->read(storeEntry(address)));
    } catch (const std::exception& error) {
        read.problem = QString::fromUtf8(error.what());  // asking beats never asking
    }
    Proxy& entry = m_proxies[address];
    entry.storeReading = false;
    if (!read.problem.isEmpty()) logStoreProblem(read.problem);
    if (read.login && !entry.login) {
        qCDebug(lcProxy).noquote() << "The login for the proxy server" << address << "comes from the credential store";
        entry.login = read.login;
        entry.handedOut = false;
        entry.inStore = true;
        entry.fromStore = true;
        co_return;
    }
    if (!entry.login) ask(address);
}

void ProxyCredentials::ask(const QString& address) {
    if (m_queue.contains(address)) return;
    m_queue.append(address);
    if (m_queue.size() > 1) return;  // asked once the question before it is answered
    // Later: the network manager may be waiting for the slot that got here.
    QMetaObject::invokeMethod(this, &ProxyCredentials::showQuestion, Qt::QueuedConnection);
}

void ProxyCredentials::showQuestion() {
    emit questionChanged();
    if (asking()) emit credentialsWanted();
}

void ProxyCredentials::provide(const QString& user, const QString& password, bool remember) {
    if (!asking()) return;
    const QString address = m_queue.front();
    Proxy& entry = m_proxies[address];
    entry.login = ProxyLogin{user, password};
    entry.handedOut = false;
    entry.declined = false;
    entry.fromStore = remember;
    qCInfo(lcProxy).noquote() << "The user gave a login for the proxy server" << address
                              << (remember ? "and asked to remember it" : "for this session");
    if (remember) {
        startInBackground(lcProxy(), "Keeping the proxy login", keepInStore(address, *entry.login));
    } else if (entry.inStore) {
        startInBackground(lcProxy(), "Forgetting the proxy login", forget(address));
    }
    answered();
}

void ProxyCredentials::decline() {
    if (!asking()) return;
    const QString address = m_queue.front();
    m_proxies[address].declined = true;
    qCInfo(lcProxy).noquote() << "The user gave no login for the proxy server" << address + u';'
                              << "its requests fail until Scriva starts again";
    answered();
}

void ProxyCredentials::answered() {
    m_queue.removeFirst();
    showQuestion();
}

QCoro::Task<> ProxyCredentials::keepInStore(QString address, ProxyLogin login) {
    const std::shared_ptr<CredentialStore> store = m_store;
    const QString problem = co_await guarded(this, store->write(storeEntry(address), std::move(login)));
    if (!problem.isEmpty()) {
        logStoreProblem(problem);
        co_return;
    }
    m_proxies[address].inStore = true;
    qCDebug(lcProxy).noquote() << "The login for the proxy server" << address << "is in the credential store";
}

QCoro::Task<> ProxyCredentials::forget(QString address) {
    const std::shared_ptr<CredentialStore> store = m_store;
    const QString problem = co_await guarded(this, store->remove(storeEntry(address)));
    if (!problem.isEmpty()) {
        logStoreProblem(problem);
        co_return;
    }
    m_proxies[address].inStore = false;
    qCDebug(lcProxy).noquote() << "The login for the proxy server" << address << "left the credential store";
}

void ProxyCredentials::logStoreProblem(const QString& problem) {
    // A desktop without a credential store is common; once is enough to say so.
    if (m_storeProblemLogged) return;
    m_storeProblemLogged = true;
    qCDebug(lcProxy).noquote() << "The credential store is unavailable (" + problem +
                                      "); proxy logins are kept for this session only";
}

}  // namespace scriva
