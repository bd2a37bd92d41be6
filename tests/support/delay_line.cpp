/*
 * Relays TCP connections between local clients and an upstream server, holding the bytes of each
 * direction for a fixed time. Each accepted socket is paired with a new upstream socket in a Link,
 * and what one socket reads is queued in the Delayed that writes to the other. Closes travel
 * through the same queues, so they cannot overtake data. A Link is erased from the event loop
 * after both sockets have disconnected.
 */
#include "delay_line.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace scriva::test {

namespace {

// One direction of a link: what arrived, held until its time has come.
class Delayed : public QObject {
public:
    Delayed(QTcpSocket* to, std::chrono::milliseconds oneWay) : m_to(to), m_oneWay(oneWay) {
        m_clock.start();
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5%, which would distort the simulated
        // delay.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Delayed::release);
    }

    // The due time is fixed on arrival: a piece read at 120 ms with a 50 ms delay is due at 170.
    // As the delay is constant, the queue stays sorted by dueMs.
    void push(QByteArray bytes) { hold({m_clock.elapsed() + m_oneWay.count(), std::move(bytes), false}); }
    void pushClose() { hold({m_clock.elapsed() + m_oneWay.count(), {}, true}); }

private:
    struct Piece {
        qint64 dueMs;
        QByteArray bytes;
        bool close;
    };

    void hold(Piece piece) {
        m_held.push_back(std::move(piece));
        // A running timer is already set for the front piece, which is due no later than this one.
        if (!m_timer.isActive()) release();
    }

    // Writes what is due, then sleeps until the next piece. With pieces due at 50 and 70, the run
    // at 50 writes the first and rearms for 20 ms.
    void release() {
        while (!m_held.empty() && m_held.front().dueMs <= m_clock.elapsed()) {
            Piece piece = std::move(m_held.front());
            m_held.pop_front();
            if (piece.close) {
                m_to->disconnectFromHost();  // after what was written before
                m_held.clear();
                return;
            }
            m_to->write(piece.bytes);
        }
        if (!m_held.empty()) m_timer.start(std::chrono::milliseconds(m_held.front().dueMs - m_clock.elapsed()));
    }

    QTcpSocket* const m_to;
    const std::chrono::milliseconds m_oneWay;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Piece> m_held;
};

}  // namespace

struct DelayLine::Link {
    // A socket that goes while connected still signals: to nobody by then.
    ~Link() {
        client->disconnect();
        server->disconnect();
    }
    int closed = 0;  // ends closed: the link goes at two
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> server;
    // Declared after the sockets so that they are destroyed first: each keeps a raw pointer to
    // one.
    std::unique_ptr<Delayed> toServer;
    std::unique_ptr<Delayed> toClient;
};

DelayLine::DelayLine(QUrl upstream, std::chrono::milliseconds oneWay, QObject* parent)
    : QObject(parent), m_upstream(std::move(upstream)), m_oneWay(oneWay) {
    connect(&m_server, &QTcpServer::newConnection, this, &DelayLine::onNewConnection);
    m_server.listen(QHostAddress::LocalHost);
}

DelayLine::~DelayLine() = default;

QString DelayLine::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void DelayLine::onNewConnection() {
    while (QTcpSocket* accepted = m_server.nextPendingConnection()) {
        const quint64 id = ++m_nextId;
        auto link = std::make_unique<Link>();
        link->client.reset(accepted);
        // The accepted socket starts as a child of m_server; the Link must be its only owner.
        accepted->setParent(nullptr);
        link->server = std::make_unique<QTcpSocket>();
        QTcpSocket* client = link->client.get();
        QTcpSocket* server = link->server.get();
        link->toServer = std::make_unique<Delayed>(server, m_oneWay);
        link->toClient = std::make_unique<Delayed>(client, m_oneWay);
        Delayed* toServer = link->toServer.get();
        Delayed* toClient = link->toClient.get();
        connect(client, &QTcpSocket::readyRead, this, [client, toServer] { toServer->push(client->readAll()); });
        connect(server, &QTcpSocket::readyRead, this, [server, toClient] { toClient->push(server->readAll()); });
        // A close crosses like the bytes; the link goes once both ends are closed,
        // later, not inside a socket's signal.
        const auto ended = [this, id](Delayed* onward) {
            onward->pushClose();
            if (++m_links.at(id)->closed == 2) QTimer::singleShot(0, this, [this, id] { drop(id); });
        };
        connect(client, &QTcpSocket::disconnected, this, [ended, toServer] { ended(toServer); });
        connect(server, &QTcpSocket::disconnected, this, [ended, toClient] { ended(toClient); });
        // Written while connecting, bytes go out once connected.
        server->connectToHost(m_upstream.host(), static_cast<quint16>(m_upstream.port(80)));
        // Bytes that came before readyRead was connected may not be signalled again.
        if (client->bytesAvailable() > 0) toServer->push(client->readAll());
        m_links.emplace(id, std::move(link));
    }
}

void DelayLine::drop(quint64 id) {
    const auto it = m_links.find(id);
    if (it == m_links.end()) return;
    m_links.erase(it);
}

}  // namespace scriva::test
