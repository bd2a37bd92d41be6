#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace scriva {

// One server-sent event: its name ("put", "patch", "keep-alive", "cancel",
// "auth_revoked") and its data, the data lines joined with line feeds.
struct ServerEvent {
    QByteArray name;
    QByteArray data;
    bool operator==(const ServerEvent&) const = default;
};

// Splits a text/event-stream into events. Bytes come in pieces of any size:
// an event is complete at its blank line, whatever the pieces, and a piece may
// hold several. Lines end with LF, CRLF or CR; comments (":"), "id" and
// "retry" are passed over.
class ServerEventParser {
public:
    std::vector<ServerEvent> feed(const QByteArray& bytes);

private:
    void takeLine(QByteArray line, std::vector<ServerEvent>& events);

    QByteArray m_pending;         // the line so far
    bool m_skipLineFeed = false;  // the last byte was a CR
    QByteArray m_name;
    QList<QByteArray> m_data;
};

// What a "put" or "patch" event of the record's stream asks for: a text read
// when it may bring a text (not when it removes one: our own clears), a
// status check when it may change dicto_status. A put at "/" replaces the
// whole record, dicto_status included.
struct RecordTouch {
    bool text = false;
    bool status = false;  // dicto_status
    bool operator==(const RecordTouch&) const = default;
};
RecordTouch touchedKeys(const ServerEvent& event);

// The event stream of one location of the database (GET with Accept:
// text/event-stream), kept open: redirects are followed, events are read as
// they come, and a stream that has been silent longer than silenceLimit
// (the database sends keep-alive about every 30 s) counts as lost, as does
// a request that gets no answer within it. Nothing
// is retried here: the owner decides when to open again.
class RecordEventStream : public QObject {
    Q_OBJECT
public:
    RecordEventStream(QNetworkAccessManager* network, QUrl address,
                      std::chrono::milliseconds silenceLimit = std::chrono::seconds(45));
    ~RecordEventStream() override;

    void open();
    void close();
    // Open, answered with a stream, and heard from within the silence limit.
    bool healthy() const { return m_streaming; }

signals:
    void opened();                    // the database answered with a stream
    void touched(scriva::RecordTouch keys);  // a put or patch that may change these keys
    void lost(const QString& reason);        // refused, ended, cut, silent, cancel or auth_revoked
    void notStreaming(int status);           // answered with success, but not with a stream

private:
    void readEvents();
    void end(const QString& reason);

    QPointer<QNetworkAccessManager> m_network;
    const QUrl m_address;
    QPointer<QNetworkReply> m_reply;
    ServerEventParser m_parser;
    QTimer m_silence;
    bool m_streaming = false;
};

}  // namespace scriva

