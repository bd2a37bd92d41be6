#include "fault_proxy.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace scriva::test {

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::None: return "none";
        case Fault::Reset: return "reset";
        case Fault::AnswerLost: return "answer lost";
        case Fault::ServerError: return "server error";
        case Fault::Stall: return "stall";
        case Fault::Delay: return "delay";
    }
    return "?";
}

namespace {

// Node closes an idle keep-alive connection after 5 s; a request sent on it
// just then would fail without any fault of ours. Older ones are replaced.
constexpr qint64 kUpstreamIdleLimitMs = 3000;

// Closes the socket so that the peer sees a reset, not an orderly close: with
// a zero linger time, closing sends RST and drops unsent data.
void resetConnection(QTcpSocket* socket) {
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor != -1) {
        linger noLinger{};
        noLinger.l_onoff = 1;
        noLinger.l_linger = 0;
#ifdef Q_OS_WIN
        setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                   reinterpret_cast<const char*>(&noLinger), sizeof noLinger);
#else
        setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
#endif
    }
    socket->abort();
}

const QByteArray kServerErrorBody = R"({"error":"fault injected by the test proxy"})";

}  // namespace

struct FaultProxy::Connection {
    enum class State { Idle, Held, Forwarding };  // Held: stalled or waiting out a delay

    quint64 id = 0;
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    QElapsedTimer upstreamIdle;
    State state = State::Idle;
    QByteArray inbound;  // client bytes not yet taken as requests
    QByteArray request;  // the request in hand, as it came
    bool headRequest = false;
    Fault fault = Fault::None;
    size_t historyIndex = 0;
    QByteArray answer;   // the database's bytes for the request in hand
};

FaultProxy::FaultProxy(QUrl upstream, quint32 seed, QObject* parent)
    : QObject(parent), m_upstream(std::move(upstream)), m_random(seed) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::onNewConnection);
}

FaultProxy::~FaultProxy() {
    while (!m_connections.empty()) close(m_connections.begin()->first, false);
}

QString FaultProxy::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FaultProxy::setPassThrough() {
    m_rates = {};
    m_forced.clear();
}

void FaultProxy::forceNext(Fault fault, Match match, int times) {
    for (int i = 0; i < times; ++i) m_forced.emplace_back(fault, match);
}

void FaultProxy::resetCounts() {
    m_counts = {};
    m_counts.maxInFlight = m_inFlight;
    m_historyBase += m_history.size();
    m_history.clear();
}

FaultProxy::Match FaultProxy::request(QByteArray method, QByteArray pathPrefix) {
    return [method = std::move(method), pathPrefix = std::move(pathPrefix)](const RecordedRequest& request) {
        return request.method == method && request.path.startsWith(pathPrefix);
    };
}

void FaultProxy::onNewConnection() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        client->setParent(this);
        const quint64 id = ++m_nextId;
        auto connection = std::make_unique<Connection>();
        connection->id = id;
        connection->client = client;
        m_connections.emplace(id, std::move(connection));
        const auto gone = [this, id] {
            const auto it = m_connections.find(id);
            if (it == m_connections.end()) return;
            if (it->second->state != Connection::State::Idle) {
                ++m_counts.abandoned;
                finishRequest();
            }
            close(id, false);
        };
        connect(client, &QTcpSocket::readyRead, this, [this, id] { onClientData(id); });
        connect(client, &QTcpSocket::disconnected, this, gone);
        connect(client, &QTcpSocket::errorOccurred, this, gone);
    }
}

void FaultProxy::onClientData(quint64 id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    Connection& connection = *it->second;
    const QByteArray data = connection.client->readAll();
    m_counts.bytesFromClients += data.size();
    connection.inbound += data;
    processNext(connection);
}

// Takes the connection's next request, if it is idle and one has arrived.
// Requests on one connection are handled in turn, as HTTP/1.1 requires.
void FaultProxy::processNext(Connection& connection) {
    while (connection.state == Connection::State::Idle) {
        QByteArray raw;
        const std::optional<RecordedRequest> request = takeRequest(connection.inbound, &raw);
        if (!request) return;
        ++m_counts.seen;
        ++m_inFlight;
        m_counts.maxInFlight = std::max(m_counts.maxInFlight, m_inFlight);
        const Fault fault = decide(*request);
        connection.historyIndex = m_historyBase + m_history.size();
        m_history.push_back({request->method, request->path, fault, false});
        connection.request = raw;
        connection.headRequest = request->method == "HEAD";
        connection.fault = fault;
        switch (fault) {
            case Fault::Reset:
                ++m_counts.resets;
                finishRequest();
                close(connection.id, true);
                return;
            case Fault::ServerError: {
                ++m_counts.serverErrors;
                const QByteArray answer = "HTTP/1.1 500 Internal Server Error\r\n"
                                          "Content-Type: application/json\r\n"
                                          "Content-Length: " +
                                          QByteArray::number(kServerErrorBody.size()) +
                                          "\r\nConnection: keep-alive\r\n\r\n" + kServerErrorBody;
                connection.client->write(answer);
                m_counts.bytesToClients += answer.size();
                finishRequest();
                break;
            }
            case Fault::Stall:
                ++m_counts.stalls;
                connection.state = Connection::State::Held;
                return;
            case Fault::Delay: {
                ++m_counts.delays;
                connection.state = Connection::State::Held;
                const int delayMs =
                    std::uniform_int_distribution<int>(static_cast<int>(m_minDelay.count()),
                                                      static_cast<int>(std::max(m_minDelay, m_maxDelay).count()))(m_random);
                QTimer::singleShot(delayMs, this, [this, id = connection.id] {
                    const auto it = m_connections.find(id);
                    if (it != m_connections.end() && it->second->state == Connection::State::Held) {
                        forward(*it->second);
                    }
                });
                return;
            }
            case Fault::AnswerLost:
            case Fault::None:
                forward(connection);
                return;
        }
    }
}

Fault FaultProxy::decide(const RecordedRequest& request) {
    for (auto it = m_forced.begin(); it != m_forced.end(); ++it) {
        if (!it->second || it->second(request)) {
            const Fault fault = it->first;
            m_forced.erase(it);
            return fault;
        }
    }
    if (m_filter && !m_filter(request)) return Fault::None;
    double draw = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    const std::pair<double, Fault> table[] = {{m_rates.reset, Fault::Reset},
                                              {m_rates.answerLost, Fault::AnswerLost},
                                              {m_rates.serverError, Fault::ServerError},
                                              {m_rates.stall, Fault::Stall},
                                              {m_rates.delay, Fault::Delay}};
    for (const auto& [rate, fault] : table) {
        if (draw < rate) return fault;
        draw -= rate;
    }
    return Fault::None;
}

void FaultProxy::forward(Connection& connection) {
    ++m_counts.forwarded;
    // A request from before the last resetCounts() has left the history.
    if (connection.historyIndex >= m_historyBase) m_history[connection.historyIndex - m_historyBase].forwarded = true;
    connection.state = Connection::State::Forwarding;
    connection.answer.clear();
    if (connection.upstream && (connection.upstream->state() != QAbstractSocket::ConnectedState ||
                                connection.upstreamIdle.elapsed() > kUpstreamIdleLimitMs)) {
        disconnect(connection.upstream, nullptr, this, nullptr);
        connection.upstream->abort();
        connection.upstream->deleteLater();
        connection.upstream = nullptr;
    }
    if (!connection.upstream) {
        auto* upstream = new QTcpSocket(this);
        connection.upstream = upstream;
        const quint64 id = connection.id;
        connect(upstream, &QTcpSocket::readyRead, this, [this, id] { onUpstreamData(id); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, id] { onUpstreamClosed(id); });
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, id] { onUpstreamClosed(id); });
        upstream->connectToHost(m_upstream.host(), static_cast<quint16>(m_upstream.port(80)));
    }
    // Written while connecting, the request goes out once connected.
    connection.upstream->write(connection.request);
    connection.upstreamIdle.restart();
}

void FaultProxy::onUpstreamData(quint64 id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    Connection& connection = *it->second;
    const QByteArray data = connection.upstream->readAll();
    if (connection.state != Connection::State::Forwarding) return;  // nothing asked: dropped
    connection.answer += data;
    if (const std::optional<qsizetype> length = responseLength(connection.answer, connection.headRequest)) {
        deliver(connection, *length, false);
    }
}

void FaultProxy::onUpstreamClosed(quint64 id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || !it->second->upstream) return;
    Connection& connection = *it->second;
    connection.answer += connection.upstream->readAll();
    disconnect(connection.upstream, nullptr, this, nullptr);
    connection.upstream->abort();
    connection.upstream->deleteLater();
    connection.upstream = nullptr;
    if (connection.state != Connection::State::Forwarding) return;  // idle: the next request reconnects

    bool untilClose = false;
    if (const std::optional<qsizetype> length =
            responseLength(connection.answer, connection.headRequest, &untilClose)) {
        deliver(connection, *length, false);
    } else if (untilClose) {
        deliver(connection, connection.answer.size(), true);
    } else {
        ++m_counts.upstreamFailures;
        finishRequest();
        close(id, true);
    }
}

// Hands the first length bytes of the database's answer to the client, or
// resets the client instead when the answer is to be lost.
void FaultProxy::deliver(Connection& connection, qsizetype length, bool closeAfter) {
    const QByteArray answer = connection.answer.left(length);
    connection.answer.clear();
    finishRequest();
    if (connection.fault == Fault::AnswerLost) {
        ++m_counts.answersLost;
        close(connection.id, true);
        return;
    }
    connection.client->write(answer);
    m_counts.bytesToClients += answer.size();
    ++m_counts.answered;
    connection.state = Connection::State::Idle;
    if (closeAfter) {
        connection.client->disconnectFromHost();  // the answer ended with the database's close
        return;
    }
    processNext(connection);
}

void FaultProxy::finishRequest() {
    --m_inFlight;
}

void FaultProxy::close(quint64 id, bool reset) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    std::unique_ptr<Connection> connection = std::move(it->second);
    m_connections.erase(it);
    if (connection->upstream) {
        disconnect(connection->upstream, nullptr, this, nullptr);
        connection->upstream->abort();
        connection->upstream->deleteLater();
    }
    disconnect(connection->client, nullptr, this, nullptr);
    if (reset) {
        resetConnection(connection->client);
    } else {
        connection->client->abort();
    }
    connection->client->deleteLater();
}

}  // namespace scriva::test
