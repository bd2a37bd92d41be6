#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace scriva::test {

// tinyproxy on 127.0.0.1 asking for HTTP Basic credentials (407 without
// them), as a corporate forward proxy does, run as this test's own process
// with a configuration of its own.
class Tinyproxy {
public:
    Tinyproxy(const QByteArray& user, const QByteArray& password) {
        // A free port, taken again at once by tinyproxy; another process may
        // take it in between, so a failed start tries another.
        for (int attempt = 0; attempt < 5 && !m_running; ++attempt) start(user, password);
    }
    ~Tinyproxy() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_running; }
    quint16 port() const { return m_port; }
    QByteArray output() { return m_output += m_process.readAll(); }

private:
    void start(const QByteArray& user, const QByteArray& password) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return;
        m_port = probe.serverPort();
        probe.close();

        QFile conf(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return;
        conf.write("Port " + QByteArray::number(m_port) + "\nListen 127.0.0.1\nBasicAuth " + user + " " + password +
                   "\nTimeout 60\nMaxClients 50\nLogLevel Info\n");
        conf.close();

        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()});
        if (!m_process.waitForStarted(10000)) return;
        for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                m_running = true;
                return;
            }
            QThread::msleep(50);
        }
        m_output += m_process.readAll();
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    bool m_running = false;
};

}  // namespace scriva::test
