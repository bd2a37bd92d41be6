#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace scriva::test {

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;  // in arrival order, names as sent
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive, first match
};

// Takes one complete HTTP/1.1 request (body framed by Content-Length) off the
// front of buffer, if it holds one; raw, when given, receives its bytes.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer, QByteArray* raw = nullptr);

// How far the first complete HTTP/1.1 response in buffer reaches: its length
// in bytes (interim 1xx answers included), nullopt while incomplete. A
// response framed by neither Content-Length nor chunked encoding ends when
// the connection closes: for it, untilClose is set and nullopt returned.
std::optional<qsizetype> responseLength(const QByteArray& buffer, bool headRequest, bool* untilClose = nullptr);

}  // namespace scriva::test
