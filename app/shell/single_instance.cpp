#include "single_instance.h"

#include "guarded.h"
#include "shell_log.h"

#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace scriva {

namespace {

// The one request a later copy makes, and the first copy's answer.
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("ok\n");
constexpr qint64 kLongestRequest = 64;

}  // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) answer(socket);
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    // Pipe names are machine-wide; the folder is the user's own.
    const QByteArray folderHash = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_name + QLatin1Char('-') + QString::fromLatin1(folderHash.left(16));
#else
    return QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
#endif
}

QCoro::Task<SingleInstance::Role> SingleInstance::claim(std::chrono::milliseconds answerTimeout) {
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        qCWarning(lcShell) << "No runtime folder for the single-instance lock; running without it";
        co_return Role::First;
    }
    auto lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(m_name + QStringLiteral(".lock")));
    // Only a dead holder makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    qint64 holder = 0;
    QString holderHost, holderName;
    if (!locked && lock->getLockInfo(&holder, &holderHost, &holderName) &&
        holder == QCoreApplication::applicationPid()) {
        // A lock naming this very process was left by a copy that died and
        // whose process number was given to us (Windows reuses them, Wine
        // from a fresh start on). Removal fails while someone really holds it.
        locked = lock->removeStaleLockFile() && lock->tryLock(0);
    }
    if (locked) {
        m_lock = std::move(lock);
        listen();
        co_return Role::First;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcShell) << "The single-instance lock cannot be taken (error" << lock->error()
                           << "); running without it";
        co_return Role::First;
    }

    qCDebug(lcShell) << "Another copy runs, process" << holder;

    // The holder listens right after taking the lock; a start in between finds
    // no server yet and tries again.
    const QDeadlineTimer deadline(answerTimeout);
    const auto remaining = [&deadline] { return std::chrono::milliseconds(deadline.remainingTime()); };
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (co_await qCoro(socket).waitForConnected(remaining())) {
#ifdef Q_OS_WIN
            // Windows lets only the program the user just started take the
            // foreground; it hands that right to the copy asked forward.
            if (holder > 0) ::AllowSetForegroundWindow(static_cast<DWORD>(holder));
#endif
            socket.write(kShowRequest);
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                   !deadline.hasExpired()) {
                co_await qCoro(socket).waitForReadyRead(remaining());
            }
            if (socket.readLine() == kShowAnswer) co_return Role::Second;
            break;
        }
        // The socket's waits need no guard: only the socket is touched after them.
        co_await guarded(this, QCoro::sleepFor(std::chrono::milliseconds(50)));
    }
    qCWarning(lcShell) << "Scriva is already running (process" << holder << ") but did not come forward";
    co_return Role::SecondUnanswered;
}

void SingleInstance::listen() {
    const QString name = serverName();
    // A socket left behind by a copy that died; the lock says nobody uses it.
    QLocalServer::removeServer(name);
    if (!m_server.listen(name)) {
        qCWarning(lcShell) << "Later starts cannot reach this copy:" << m_server.errorString();
    }
}

void SingleInstance::answer(QLocalSocket* socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kLongestRequest) socket->abort();
            return;
        }
        if (socket->readLine(kLongestRequest) != kShowRequest) {
            socket->abort();
            return;
        }
        emit activationRequested();
        socket->write(kShowAnswer);
        socket->disconnectFromServer();
    });
}

}  // namespace scriva
