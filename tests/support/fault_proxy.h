#pragma once

#include "http_wire.h"

#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

class QTcpSocket;

namespace scriva::test {

// What the proxy does with one request.
enum class Fault {
    None,         // forwarded; the database's answer goes back
    Reset,        // the client's connection is reset; the database never sees the request
    AnswerLost,   // forwarded and answered by the database, then the client's connection is reset
    ServerError,  // answered 500 without forwarding
    Stall,        // neither forwarded nor answered, until the client gives up
    Delay,        // forwarded after a random wait of up to maxDelay
    SlowAnswer,   // forwarded at once; the database's answer goes back after a random wait of
                  // up to maxDelay (an event stream's head goes on at once)
};
const char* faultName(Fault fault);

// What the proxy does with one event stream: an answer of type
// text/event-stream, which goes to the client as it comes, however long.
enum class StreamFault {
    None,     // passed on as it comes, to its end
    Cut,      // at the onset, the client's connection is reset
    Silence,  // from the onset on, nothing more reaches the client, and its connection stays open
    Delay,    // each chunk is held for the stream delay before it is passed on
    Buffer,   // the head at once; the body held until a block of it is full, then passed on
              // as one piece, as a proxy that buffers text/event-stream does
};
const char* streamFaultName(StreamFault fault);

// Chance of each fault per request, 0..1; their sum at most 1. The stream
// faults are drawn apart, per event stream, when its head arrives: their sum
// at most 1 too.
struct FaultRates {
    double reset = 0;
    double answerLost = 0;
    double serverError = 0;
    double stall = 0;
    double delay = 0;
    double slowAnswer = 0;
    double streamCut = 0;
    double streamSilence = 0;
    double streamDelay = 0;
    double streamBuffer = 0;
};

struct FaultCounts {
    qint64 seen = 0;              // complete requests read from clients
    qint64 forwarded = 0;         // sent to the database
    qint64 answered = 0;          // database answers passed back to the client
    qint64 resets = 0;
    qint64 answersLost = 0;
    qint64 serverErrors = 0;
    qint64 stalls = 0;
    qint64 delays = 0;
    qint64 slowAnswers = 0;
    qint64 streams = 0;           // event streams whose head reached the client (counted as answered too)
    qint64 streamCuts = 0;
    qint64 streamSilences = 0;
    qint64 streamDelays = 0;      // streams whose chunks were held
    qint64 delayedChunks = 0;     // chunks held, each for the stream delay
    qint64 streamBuffers = 0;     // streams held in blocks
    qint64 abandoned = 0;         // the client closed while its request was held, delayed or forwarded
    qint64 upstreamFailures = 0;  // the database's connection failed before a full answer; client reset
    qint64 bytesFromClients = 0;
    qint64 bytesToClients = 0;
    int maxInFlight = 0;          // most requests seen and not yet finished at one time
};

// One request and what the proxy did with it, in arrival order.
struct ProxiedRequest {
    QByteArray method;
    QByteArray path;
    Fault fault = Fault::None;
    bool forwarded = false;  // the database got it
    bool stream = false;     // answered with an event stream
    StreamFault streamFault = StreamFault::None;
    std::chrono::steady_clock::time_point arrivedAt{};  // when the whole request had come
};

// An HTTP/1.1 proxy on 127.0.0.1 in front of the session database that
// injects faults into single requests: the network trouble a real database
// connection meets, on the requests of a real client. Keep-alive clients are
// served one request at a time per connection, each over a database
// connection of its own. Faults are drawn per request from a seeded
// generator, so a run repeats; tests can also force the next matching
// request to take a given fault.
//
// An event stream is passed on as its bytes come, chunked or ended by the
// database's close; it takes a stream fault of its own. A cut or a silence
// begins at the stream's onset: after a number of its events have reached
// the client, or a time after its head did. The stream's request is done,
// as counted by inFlight(), once its head is through.
class FaultProxy : public QObject {
public:
    using Match = std::function<bool(const RecordedRequest&)>;

    explicit FaultProxy(QUrl upstream, quint32 seed = 20261216, QObject* parent = nullptr);
    ~FaultProxy() override;

    QString baseUrl() const;  // http://127.0.0.1:PORT

    void setRates(const FaultRates& rates) { m_rates = rates; }
    // No random faults and no forced ones: every request passes untouched.
    void setPassThrough();
    void setSeed(quint32 seed) { m_random.seed(seed); }
    void setMaxDelay(std::chrono::milliseconds maxDelay) { m_maxDelay = maxDelay; }
    // Delays are drawn from [minDelay, maxDelay]; 0 by default.
    void setMinDelay(std::chrono::milliseconds minDelay) { m_minDelay = minDelay; }
    // Random faults only for requests that match, stream faults only for
    // their streams; others pass untouched.
    void setFilter(Match filter) { m_filter = std::move(filter); }
    // The next `times` requests that match (any, without match) take fault,
    // whatever the rates and the filter say. Forced faults queue in order.
    // QNetworkAccessManager sends a request again, unasked, when its
    // connection closes before any answer: a reset or a lost answer reaches
    // such a client only when forced kClientAttempts times.
    void forceNext(Fault fault, Match match = {}, int times = 1);
    static constexpr int kClientAttempts = 2;  // measured with Qt 6.4
    // The next `times` event streams whose request matches take fault.
    void forceNext(StreamFault fault, Match match = {}, int times = 1);

    // A cut or a silence begins once `events` events of the stream have
    // reached the client (0: right after its head; negative: events do not
    // count), or `after` after its head did (negative: untimed), whichever
    // comes first. By default, after the first event.
    void setStreamOnset(int events, std::chrono::milliseconds after = std::chrono::milliseconds(-1)) {
        m_onsetEvents = events;
        m_onsetAfter = after;
    }
    // How long a delayed stream holds each chunk; 500 ms by default.
    void setStreamDelay(std::chrono::milliseconds delay) { m_streamDelay = delay; }
    // The block of a buffered stream; 4096 bytes by default (a proxy's page-sized buffer).
    void setStreamBlock(qsizetype bytes) { m_streamBlock = bytes; }

    const FaultCounts& counts() const { return m_counts; }
    const std::vector<ProxiedRequest>& history() const { return m_history; }
    // Zeroes the counts and empties the history.
    void resetCounts();
    int inFlight() const { return m_inFlight; }
    int openClientConnections() const { return static_cast<int>(m_connections.size()); }
    int openStreams() const;  // event streams under way to a client, silenced ones included

    // Matches requests by method and, when given, the start of the path.
    static Match request(QByteArray method, QByteArray pathPrefix = {});

private:
    struct Connection;
    struct Stream;
    struct Piece;

    void onNewConnection();
    void onClientData(quint64 id);
    void processNext(Connection& connection);
    Fault decide(const RecordedRequest& request);
    void forward(Connection& connection);
    void onUpstreamData(quint64 id);
    void onUpstreamClosed(quint64 id);
    void deliver(Connection& connection, qsizetype length, bool closeAfter);
    void answerClient(Connection& connection, const QByteArray& answer, bool closeAfter);
    std::chrono::milliseconds drawDelay();
    void finishRequest();
    StreamFault decideStream(const RecordedRequest& request);
    void beginStream(Connection& connection, const ResponseHead& head);
    void receiveStream(Connection& connection, const QByteArray& data, bool upstreamClosed);
    void passOn(Connection& connection, Piece piece);
    void show(Connection& connection, const Piece& piece);
    bool beginOnset(Connection& connection);
    void close(quint64 id, bool reset);

    QTcpServer m_server;
    QUrl m_upstream;
    FaultRates m_rates;
    std::chrono::milliseconds m_minDelay{0};
    std::chrono::milliseconds m_maxDelay{2000};
    Match m_filter;
    std::deque<std::pair<Fault, Match>> m_forced;
    std::deque<std::pair<StreamFault, Match>> m_forcedStreams;
    int m_onsetEvents = 1;
    std::chrono::milliseconds m_onsetAfter{-1};
    std::chrono::milliseconds m_streamDelay{500};
    qsizetype m_streamBlock = 4096;
    std::mt19937 m_random;
    FaultCounts m_counts;
    std::vector<ProxiedRequest> m_history;
    size_t m_historyBase = 0;  // requests dropped from the history by resetCounts()
    int m_inFlight = 0;
    quint64 m_nextId = 0;
    quint64 m_nextStream = 0;
    std::map<quint64, std::unique_ptr<Connection>> m_connections;
};

}  // namespace scriva::test
