#pragma once

#include "http_wire.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <vector>

namespace scriva::test {

// What the server does with a request.
struct ScriptedReply {
    enum class Kind { Respond, Stall, Reset, Stream };
    Kind kind = Kind::Respond;
    int status = 200;
    QByteArray contentType = "application/json";  // empty: no Content-Type header
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // sent besides Content-Type and Content-Length
    int delayMs = 0;                               // wait before responding
    bool chunked = false;  // Stream: chunked; otherwise the body ends with the connection

    static ScriptedReply json(QByteArray body, int status = 200) {
        ScriptedReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static ScriptedReply withType(QByteArray contentType, QByteArray body) {
        ScriptedReply r;
        r.contentType = std::move(contentType);
        r.body = std::move(body);
        return r;
    }
    // The head at once, then the body as the test writes it (writeToStreams).
    static ScriptedReply stream(bool chunked, QByteArray contentType = "text/event-stream") {
        ScriptedReply r;
        r.kind = Kind::Stream;
        r.chunked = chunked;
        r.contentType = std::move(contentType);
        return r;
    }
    static ScriptedReply stall() {
        ScriptedReply r;
        r.kind = Kind::Stall;
        return r;
    }
    static ScriptedReply reset() {
        ScriptedReply r;
        r.kind = Kind::Reset;
        return r;
    }
};

// A minimal HTTP/1.1 server on 127.0.0.1 whose answers a test scripts, for
// what a real database server will not do: errors, stalls, resets, odd types.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    using Script = std::function<ScriptedReply(const RecordedRequest&)>;

    explicit ScriptedHttpServer(Script script = {});
    ~ScriptedHttpServer() override;

    void setScript(Script script) { m_script = std::move(script); }
    QString baseUrl() const;  // http://127.0.0.1:PORT
    const std::vector<RecordedRequest>& requests() const { return m_requests; }
    int openConnections() const;
    void clear() { m_requests.clear(); }

    // Writes bytes into the body of every open stream, as one chunk where chunked.
    void writeToStreams(const QByteArray& bytes);
    // Ends every open stream: with the last chunk, or by closing its connection.
    void endStreams();
    int openStreams() const;

private:
    struct OpenStream {
        QPointer<QTcpSocket> socket;
        bool chunked = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ScriptedReply& reply);
    void writeToStream(const OpenStream& stream, const QByteArray& bytes);

    QTcpServer m_server;
    Script m_script;
    std::vector<RecordedRequest> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::vector<OpenStream> m_streams;  // answered with a stream still going
};

// A TLS listener on 127.0.0.1 with a self-signed certificate for that
// address, made afresh by the openssl tool: no client trusts it, so every
// connection ends in the handshake, as behind a network that inspects secure
// traffic with a certificate of its own.
class UntrustedTlsServer {
public:
    UntrustedTlsServer();
    // Empty when no certificate could be made or the server does not listen (error() says why).
    QString baseUrl() const;  // https://127.0.0.1:PORT
    QString error() const { return m_error; }

private:
    QSslServer m_server;
    QString m_error;
};

}  // namespace scriva::test
