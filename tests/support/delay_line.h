#pragma once

#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

namespace scriva::test {

// A TCP path on 127.0.0.1 to a server, as long as a real one: every byte
// reaches the other end `oneWay` after it arrived, in order, both ways, and a
// close follows the bytes sent before it. A round trip costs twice oneWay;
// nothing else is changed.
class DelayLine : public QObject {
public:
    DelayLine(QUrl upstream, std::chrono::milliseconds oneWay, QObject* parent = nullptr);
    ~DelayLine() override;

    QString baseUrl() const;  // http://127.0.0.1:PORT

private:
    struct Link;
    void onNewConnection();
    void drop(quint64 id);

    QTcpServer m_server;
    const QUrl m_upstream;
    const std::chrono::milliseconds m_oneWay;
    quint64 m_nextId = 0;
    std::map<quint64, std::unique_ptr<Link>> m_links;
};

}  // namespace scriva::test
