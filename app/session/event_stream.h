#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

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

// Which keys of the session record a "put" or "patch" event of the record's
// stream may have changed. A put at "/" replaces the whole record: both.
struct RecordTouch {
    bool text = false;
    bool status = false;  // dicto_status
    bool operator==(const RecordTouch&) const = default;
};
RecordTouch touchedKeys(const ServerEvent& event);

}  // namespace scriva
