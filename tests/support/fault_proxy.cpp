#include "fault_proxy.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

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
        case Fault::SlowAnswer: return "slow answer";
    }
    return "?";
}

const char* streamFaultName(StreamFault fault) {
    switch (fault) {
        case StreamFault::None: return "none";
        case StreamFault::Cut: return "cut";
        case StreamFault::Silence: return "silence";
        case StreamFault::Delay: return "delay";
        case StreamFault::Buffer: return "buffer";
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

bool isEventStream(const ResponseHead& head) {
    return head.hasBody && head.contentType.trimmed().toLower().startsWith("text/event-stream");
}

// Counts the events of a server-sent event stream as its text comes: an
// event ends with an empty line after a field (comment lines are none).
class EventCounter {
public:
    // Takes the next character; true when it ends an event.
    bool take(char c) {
        if (m_afterCR && c == '\n') {  // the rest of a CR LF
            m_afterCR = false;
            return false;
        }
        m_afterCR = c == '\r';
        if (c != '\r' && c != '\n') {
            if (m_lineLength++ == 0) m_comment = c == ':';
            return false;
        }
        const bool blank = m_lineLength == 0;
        m_lineLength = 0;
        if (!blank) {
            m_fields = m_fields || !m_comment;
            return false;
        }
        const bool ends = m_fields;
        m_fields = false;
        return ends;
    }

private:
    bool m_afterCR = false;
    qsizetype m_lineLength = 0;
    bool m_comment = false;
    bool m_fields = false;  // the event in hand has a field
};

}  // namespace

// Bytes of a stream as they came from the database, and how the stream went
// on after them.
struct FaultProxy::Piece {
    enum class End {
        None,      // more may follow
        Complete,  // the answer is whole; the connection takes its next request
        Closed,    // the answer ended with the database's close: the client's is closed
        Failed,    // the database's connection broke off: the client's is reset
    };
    QByteArray bytes;
    End end = End::None;
};

struct FaultProxy::Stream {
    quint64 serial = 0;
    StreamFault fault = StreamFault::None;
    BodyFramer received;  // where the answer ends, as the database's bytes arrive
    BodyFramer shown;     // the same, as they reach the client: for its events
    EventCounter events;
    int eventsShown = 0;
    bool onsetPending = false;  // a cut or a silence is yet to begin
    bool silent = false;
    std::deque<Piece> held;  // a delayed stream's chunks, oldest first
    QByteArray buffered;     // a buffered stream's bytes since its last block
};

struct FaultProxy::Connection {
    // Held: stalled or waiting out a delay. Streaming: passing on an event
    // stream, its request done.
    enum class State { Idle, Held, Forwarding, Streaming };

    quint64 id = 0;
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    QElapsedTimer upstreamIdle;
    State state = State::Idle;
    QByteArray inbound;  // client bytes not yet taken as requests
    QByteArray request;  // the request in hand, as it came
    RecordedRequest parsed;  // the same, read
    bool headRequest = false;
    Fault fault = Fault::None;
    size_t historyIndex = 0;
    QByteArray answer;   // the database's bytes for the request in hand
    std::unique_ptr<Stream> stream;  // while Streaming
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
    m_forcedStreams.clear();
}

void FaultProxy::forceNext(Fault fault, Match match, int times) {
    for (int i = 0; i < times; ++i) m_forced.emplace_back(fault, match);
}

void FaultProxy::forceNext(StreamFault fault, Match match, int times) {
    for (int i = 0; i < times; ++i) m_forcedStreams.emplace_back(fault, match);
}

int FaultProxy::openStreams() const {
    return static_cast<int>(std::count_if(m_connections.begin(), m_connections.end(), [](const auto& entry) {
        return entry.second->state == Connection::State::Streaming;
    }));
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
            const Connection::State state = it->second->state;
            if (state == Connection::State::Held || state == Connection::State::Forwarding) {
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
        m_history.push_back(
            {request->method, request->path, fault, false, false, StreamFault::None, std::chrono::steady_clock::now()});
        connection.request = raw;
        connection.parsed = *request;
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
                QTimer::singleShot(drawDelay(), this, [this, id = connection.id] {
                    const auto it = m_connections.find(id);
                    if (it != m_connections.end() && it->second->state == Connection::State::Held) {
                        forward(*it->second);
                    }
                });
                return;
            }
            case Fault::AnswerLost:
            case Fault::SlowAnswer:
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
                                              {m_rates.delay, Fault::Delay},
                                              {m_rates.slowAnswer, Fault::SlowAnswer}};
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
    if (connection.state == Connection::State::Streaming) {
        receiveStream(connection, data, false);
        return;
    }
    if (connection.state != Connection::State::Forwarding) return;  // nothing asked: dropped
    connection.answer += data;
    if (const std::optional<ResponseHead> head = responseHead(connection.answer, connection.headRequest);
        head && isEventStream(*head)) {
        beginStream(connection, *head);
        return;
    }
    if (const std::optional<qsizetype> length = responseLength(connection.answer, connection.headRequest)) {
        deliver(connection, *length, false);
    }
}

void FaultProxy::onUpstreamClosed(quint64 id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || !it->second->upstream) return;
    Connection& connection = *it->second;
    QByteArray data = connection.upstream->readAll();
    disconnect(connection.upstream, nullptr, this, nullptr);
    connection.upstream->abort();
    connection.upstream->deleteLater();
    connection.upstream = nullptr;
    if (connection.state == Connection::State::Forwarding) {
        connection.answer += data;
        data.clear();
        if (const std::optional<ResponseHead> head = responseHead(connection.answer, connection.headRequest);
            head && isEventStream(*head)) {
            beginStream(connection, *head);
            // Cut, or whole already: done with this answer.
            const auto still = m_connections.find(id);
            if (still == m_connections.end() || still->second->state != Connection::State::Streaming) return;
        }
    }
    if (connection.state == Connection::State::Streaming) {
        receiveStream(connection, data, true);
        return;
    }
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

// Hands the first length bytes of the database's answer to the client: at
// once, after a wait when it is to be slow, or never when it is to be lost
// (the client is reset instead).
void FaultProxy::deliver(Connection& connection, qsizetype length, bool closeAfter) {
    const QByteArray answer = connection.answer.left(length);
    connection.answer.clear();
    if (connection.fault == Fault::SlowAnswer) {
        ++m_counts.slowAnswers;
        connection.state = Connection::State::Held;  // still in flight: a client that leaves ends it
        QTimer::singleShot(drawDelay(), this, [this, id = connection.id, answer, closeAfter] {
            const auto it = m_connections.find(id);
            if (it == m_connections.end() || it->second->state != Connection::State::Held) return;
            finishRequest();
            answerClient(*it->second, answer, closeAfter);
        });
        return;
    }
    finishRequest();
    if (connection.fault == Fault::AnswerLost) {
        ++m_counts.answersLost;
        close(connection.id, true);
        return;
    }
    answerClient(connection, answer, closeAfter);
}

void FaultProxy::answerClient(Connection& connection, const QByteArray& answer, bool closeAfter) {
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

std::chrono::milliseconds FaultProxy::drawDelay() {
    return std::chrono::milliseconds(std::uniform_int_distribution<long long>(
        m_minDelay.count(), std::max(m_minDelay, m_maxDelay).count())(m_random));
}

void FaultProxy::finishRequest() {
    --m_inFlight;
}

StreamFault FaultProxy::decideStream(const RecordedRequest& request) {
    for (auto it = m_forcedStreams.begin(); it != m_forcedStreams.end(); ++it) {
        if (!it->second || it->second(request)) {
            const StreamFault fault = it->first;
            m_forcedStreams.erase(it);
            return fault;
        }
    }
    if (m_filter && !m_filter(request)) return StreamFault::None;
    // No draw without stream faults to draw: a seeded run's request faults
    // then come out as they would without any stream among the requests.
    if (m_rates.streamCut + m_rates.streamSilence + m_rates.streamDelay + m_rates.streamBuffer <= 0) {
        return StreamFault::None;
    }
    double draw = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    const std::pair<double, StreamFault> table[] = {{m_rates.streamCut, StreamFault::Cut},
                                                    {m_rates.streamSilence, StreamFault::Silence},
                                                    {m_rates.streamDelay, StreamFault::Delay},
                                                    {m_rates.streamBuffer, StreamFault::Buffer}};
    for (const auto& [rate, fault] : table) {
        if (draw < rate) return fault;
        draw -= rate;
    }
    return StreamFault::None;
}

// The head of an event stream has come in connection.answer: the request is
// done, and the stream goes on as the database sends it.
void FaultProxy::beginStream(Connection& connection, const ResponseHead& head) {
    const quint64 id = connection.id;
    finishRequest();
    if (connection.fault == Fault::AnswerLost) {
        ++m_counts.answersLost;
        close(id, true);
        return;
    }
    ++m_counts.answered;
    ++m_counts.streams;
    auto stream = std::make_unique<Stream>();
    stream->serial = ++m_nextStream;
    stream->fault = decideStream(connection.parsed);
    stream->received = BodyFramer(head.framing, head.contentLength);
    stream->shown = stream->received;
    stream->onsetPending = stream->fault == StreamFault::Cut || stream->fault == StreamFault::Silence;
    if (stream->fault == StreamFault::Delay) ++m_counts.streamDelays;
    if (stream->fault == StreamFault::Buffer) ++m_counts.streamBuffers;
    if (connection.historyIndex >= m_historyBase) {
        ProxiedRequest& entry = m_history[connection.historyIndex - m_historyBase];
        entry.stream = true;
        entry.streamFault = stream->fault;
    }
    const bool onsetPending = stream->onsetPending;
    const quint64 serial = stream->serial;
    connection.stream = std::move(stream);
    connection.state = Connection::State::Streaming;

    const QByteArray body = connection.answer.mid(head.bodyStart);
    connection.answer.truncate(head.bodyStart);
    connection.client->write(connection.answer);
    m_counts.bytesToClients += connection.answer.size();
    connection.answer.clear();

    if (onsetPending && m_onsetAfter.count() >= 0) {
        QTimer::singleShot(m_onsetAfter, Qt::PreciseTimer, this, [this, id, serial] {
            const auto it = m_connections.find(id);
            if (it == m_connections.end()) return;
            Connection& later = *it->second;
            if (later.stream && later.stream->serial == serial && later.stream->onsetPending) beginOnset(later);
        });
    }
    if (onsetPending && m_onsetEvents == 0 && !beginOnset(connection)) return;
    if (!body.isEmpty()) receiveStream(connection, body, false);
}

// Bytes of the database's answer to a stream request, and whether its
// connection closed after them.
void FaultProxy::receiveStream(Connection& connection, const QByteArray& data, bool upstreamClosed) {
    Stream& stream = *connection.stream;
    if (stream.received.complete()) return;  // past the answer's end: nothing asked, dropped
    Piece piece;
    piece.bytes = data.left(stream.received.feed(data));
    if (stream.received.complete()) {
        piece.end = Piece::End::Complete;
    } else if (upstreamClosed) {
        if (stream.received.framing() == BodyFramer::Framing::UntilClose) {
            piece.end = Piece::End::Closed;
        } else {
            ++m_counts.upstreamFailures;
            piece.end = Piece::End::Failed;
        }
    }
    if (piece.bytes.isEmpty() && piece.end == Piece::End::None) return;
    passOn(connection, std::move(piece));
}

void FaultProxy::passOn(Connection& connection, Piece piece) {
    Stream& stream = *connection.stream;
    if (stream.fault == StreamFault::Buffer) {
        stream.buffered.append(piece.bytes);
        if (stream.buffered.size() < m_streamBlock && piece.end == Piece::End::None) return;
        piece.bytes = std::exchange(stream.buffered, {});
        show(connection, piece);
        return;
    }
    if (stream.fault != StreamFault::Delay) {
        show(connection, piece);
        return;
    }
    if (!piece.bytes.isEmpty()) ++m_counts.delayedChunks;
    stream.held.push_back(std::move(piece));
    // Each timer shows the oldest chunk held, so that the order holds even
    // if timers were to fire out of turn.
    QTimer::singleShot(m_streamDelay, Qt::PreciseTimer, this, [this, id = connection.id, serial = stream.serial] {
        const auto it = m_connections.find(id);
        if (it == m_connections.end()) return;
        Connection& later = *it->second;
        if (!later.stream || later.stream->serial != serial || later.stream->held.empty()) return;
        const Piece next = std::move(later.stream->held.front());
        later.stream->held.pop_front();
        show(later, next);
    });
}

// Writes a piece of the stream to the client, up to the onset when it falls
// inside, and carries out how the stream goes on. The connection may be gone
// after it.
void FaultProxy::show(Connection& connection, const Piece& piece) {
    Stream& stream = *connection.stream;
    if (stream.silent) return;  // dropped; the client never learns that the stream ended
    qsizetype length = piece.bytes.size();
    bool onset = false;
    if (stream.onsetPending && m_onsetEvents > 0) {
        // Byte by byte, to stop right after the event that brings the onset.
        QByteArray payload;
        for (qsizetype i = 0; i < piece.bytes.size() && !onset; ++i) {
            payload.clear();
            stream.shown.feed(QByteArrayView(piece.bytes).sliced(i, 1), &payload);
            for (const char c : payload) {
                if (stream.events.take(c) && ++stream.eventsShown >= m_onsetEvents) onset = true;
            }
            if (onset) length = i + 1;
        }
    }
    if (length > 0) {
        connection.client->write(piece.bytes.left(length));
        m_counts.bytesToClients += length;
    }
    if (onset) {
        beginOnset(connection);
        return;
    }
    switch (piece.end) {
        case Piece::End::None:
            return;
        case Piece::End::Complete:
            connection.stream.reset();
            connection.state = Connection::State::Idle;
            connection.upstreamIdle.restart();
            processNext(connection);
            return;
        case Piece::End::Closed:
            connection.stream.reset();
            connection.state = Connection::State::Idle;
            connection.client->disconnectFromHost();  // the stream ended with the database's close
            return;
        case Piece::End::Failed: {
            const quint64 id = connection.id;
            connection.client->flush();  // what came before the break, then the reset
            close(id, true);
            return;
        }
    }
}

// Cuts or silences the stream; false when that closed the connection.
bool FaultProxy::beginOnset(Connection& connection) {
    Stream& stream = *connection.stream;
    stream.onsetPending = false;
    if (stream.fault == StreamFault::Cut) {
        ++m_counts.streamCuts;
        const quint64 id = connection.id;
        connection.client->flush();  // what was shown before the cut, all of it
        close(id, true);
        return false;
    }
    ++m_counts.streamSilences;
    stream.silent = true;
    return true;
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
