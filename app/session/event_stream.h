#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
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

// What a "put" or "patch" event says the record's text now is: a text, no
// text (removed, or a whole record without one), or nothing (the event does
// not say, or not as a string: a read then finds out). Events come in the
// order the database applied its writes.
struct TextReport {
    enum class Kind { Unsaid, Holds, Gone };
    Kind kind = Kind::Unsaid;
    QString text;  // with Holds
    bool operator==(const TextReport&) const = default;
};
TextReport textInEvent(const ServerEvent& event);

// The event stream of one location of the database (GET with Accept:
// text/event-stream), kept open: redirects are followed, events are read as
// they come. The database answers with the whole location as its first event
// at once, then sends keep-alive about every 30 s. The stream counts as lost
// when its request cannot be sent, or its silence lasts, longer than
// silenceLimit; and as held back when no first event arrives within
// firstEventLimit of the request, or an event the owner expects (the echo of
// its own write) does not come within the time it gives: a proxy that buffers
// text/event-stream holds the answer, or its events. Nothing is retried here:
// the owner decides when to open again.
class RecordEventStream : public QObject {
    Q_OBJECT
public:
    RecordEventStream(QNetworkAccessManager* network, QUrl address,
                      std::chrono::milliseconds silenceLimit = std::chrono::seconds(45),
                      std::chrono::milliseconds firstEventLimit = std::chrono::seconds(3));
    ~RecordEventStream() override;

    void open();
    void close();
    // Open, its first event in, and heard from within the silence limit.
    bool healthy() const { return m_streaming; }
    // Counts the opens: every event of a stream whose serial is higher than
    // one read here shows a state of the location later than that moment.
    quint64 serial() const { return m_serial; }
    // Some event must arrive within `within` (a write of the owner's that
    // changed the location is echoed at once); else the stream is held back.
    // An event that came after `since` (the write went out then) counts:
    // the echo may come before the write's own answer. One wait at a time:
    // any event ends it.
    void expectEvent(std::chrono::milliseconds within, std::chrono::steady_clock::time_point since);
    bool awaitingEvent() const { return m_echo.isActive(); }

signals:
    void opened();                    // the first event has arrived
    // What an event says of the text, in event order; its keys then say no
    // more of the text (touched() follows for the status, if any).
    void textReported(const scriva::TextReport& report);
    void touched(scriva::RecordTouch keys);  // a put or patch that may change these keys
    // Refused, ended, cut, silent, cancel or auth_revoked; heldBack: the
    // request went out and its events did not come (see above).
    void lost(const QString& reason, bool heldBack);
    void notStreaming(int status);           // answered with success, but not with a stream
    void expectedEventArrived();             // in time

private:
    void readEvents();
    void end(const QString& reason, bool heldBack = false);

    QPointer<QNetworkAccessManager> m_network;
    const QUrl m_address;
    const std::chrono::milliseconds m_silenceLimit;
    const std::chrono::milliseconds m_firstEventLimit;
    QPointer<QNetworkReply> m_reply;
    ServerEventParser m_parser;
    QTimer m_silence;  // the limit of the step the stream is in: sending, first event, silence
    QTimer m_echo;     // an expected event
    std::chrono::steady_clock::time_point m_lastEventAt{};
    quint64 m_serial = 0;
    bool m_requestSent = false;
    bool m_answered = false;  // headers of a stream
    bool m_streaming = false;  // its first event too
};

}  // namespace scriva

