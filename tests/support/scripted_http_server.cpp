#include "scripted_http_server.h"

#include <QTimer>
#include <optional>

namespace scriva::test {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : m_script(std::move(script)) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() {
    for (QTcpSocket* socket : m_buffers.keys()) socket->abort();
}

QString ScriptedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

int ScriptedHttpServer::openConnections() const {
    int open = 0;
    for (QTcpSocket* socket : m_buffers.keys()) {
        if (socket->state() == QAbstractSocket::ConnectedState) ++open;
    }
    return open;
}

void ScriptedHttpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

namespace {

// Takes one complete request off the front of buffer, if it holds one.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    if (buffer.size() < headerEnd + 4 + contentLength) return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.remove(0, headerEnd + 4 + contentLength);
    return request;
}

}  // namespace

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket) {
    QPointer<QTcpSocket> alive(socket);
    QByteArray buffer = m_buffers.value(socket) + socket->readAll();
    while (std::optional<RecordedRequest> request = takeRequest(buffer)) {
        m_requests.push_back(*request);
        const ScriptedReply reply = m_script ? m_script(*request) : ScriptedReply::json("null");
        if (reply.delayMs > 0) {
            QTimer::singleShot(reply.delayMs, this, [this, alive, reply] {
                if (alive) answer(alive, reply);
            });
        } else {
            answer(socket, reply);
        }
        // A reset closes the socket (and drops its entry) at once.
        if (!alive || !m_buffers.contains(socket)) return;
    }
    m_buffers[socket] = buffer;
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const ScriptedReply& reply) {
    switch (reply.kind) {
        case ScriptedReply::Kind::Stall:
            return;
        case ScriptedReply::Kind::Reset:
            socket->abort();
            return;
        case ScriptedReply::Kind::Respond:
            break;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    if (!reply.contentType.isEmpty()) response += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: keep-alive\r\n\r\n";
    response += reply.body;
    socket->write(response);
}

}  // namespace scriva::test
