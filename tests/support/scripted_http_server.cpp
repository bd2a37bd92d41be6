#include "scripted_http_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace scriva::test {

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

void ScriptedHttpServer::writeToStreams(const QByteArray& bytes) {
    for (const OpenStream& stream : m_streams) writeToStream(stream, bytes);
}

void ScriptedHttpServer::writeToStream(const OpenStream& stream, const QByteArray& bytes) {
    QTcpSocket* socket = stream.socket.data();
    if (!socket) return;
    socket->write(stream.chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes);
}

void ScriptedHttpServer::endStreams() {
    for (const OpenStream& stream : m_streams) {
        QTcpSocket* socket = stream.socket.data();
        if (!socket) continue;
        if (stream.chunked) {
            socket->write("0\r\n\r\n");
        } else {
            socket->disconnectFromHost();
        }
    }
    m_streams.clear();
}

int ScriptedHttpServer::openStreams() const {
    return static_cast<int>(std::count_if(m_streams.begin(), m_streams.end(), [](const OpenStream& stream) {
        return stream.socket && stream.socket->state() == QAbstractSocket::ConnectedState;
    }));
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
        case ScriptedReply::Kind::Stream: {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
            if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
            for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
            head += reply.chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
            socket->write(head);
            m_streams.push_back({socket, reply.chunked});
            if (!reply.body.isEmpty()) writeToStream(m_streams.back(), reply.body);
            return;
        }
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

UntrustedTlsServer::UntrustedTlsServer() {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl could not make a certificate: ") + openssl.errorString() + ' ' +
                  QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the certificate files cannot be read");
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    if (!m_server.listen(QHostAddress::LocalHost, 0)) m_error = m_server.errorString();
}

QString UntrustedTlsServer::baseUrl() const {
    if (!m_error.isEmpty() || !m_server.isListening()) return {};
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
}

}  // namespace scriva::test
