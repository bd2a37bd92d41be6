/*
 * Accepts connections on a loopback port and pairs each with its own connection to the target,
 * copying bytes both ways unchanged. All connections add to the same public counters, which a
 * caller can reset between measurements. Everything runs from socket signals, so an event loop
 * must be turning.
 */
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay on loopback in front of the database server that counts the
// requests and the bytes crossing it in each direction.
class CountingProxy : public QObject {
public:
    CountingProxy(const QString& targetHost, quint16 targetPort) : m_host(targetHost), m_port(targetPort) {
        // Port 0 lets the system pick a free port, which baseUrl reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) relay(client);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    qint64 requests = 0;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    void reset() { requests = bytesUp = bytesDown = 0; }

private:
    void relay(QTcpSocket* client) {
        // A child of the client, so deleting the client removes both ends.
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(m_host, m_port);
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
            const QByteArray data = client->readAll();
            bytesUp += data.size();
            // Counts ends of request lines: a chunk carrying two adds 2.
            requests += data.count("HTTP/1.1\r\n");
            // Qt buffers this while the upstream connection is still being made.
            upstream->write(data);
        });
        connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
            const QByteArray data = upstream->readAll();
            bytesDown += data.size();
            client->write(data);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // disconnectFromHost sends pending bytes before closing; the client's own disconnected
        // signal then deletes the pair.
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer m_server;
    QString m_host;
    quint16 m_port;
};
