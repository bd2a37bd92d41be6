#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// Follows where a response body ends as its bytes come, by its framing.
class BodyFramer {
public:
    enum class Framing { Length, Chunked, UntilClose };

    explicit BodyFramer(Framing framing = Framing::UntilClose, qsizetype length = 0);

    // Takes the next bytes of the body and returns how many of them belong
    // to it (fewer once it is complete); appends the payload they carry,
    // chunk framing removed, to payload when given. A chunk size that does
    // not parse makes the rest a body that ends when the connection closes.
    qsizetype feed(QByteArrayView bytes, QByteArray* payload = nullptr);
    bool complete() const { return m_state == State::Done; }
    Framing framing() const { return m_framing; }

private:
    enum class State { Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    Framing m_framing;
    State m_state;
    qsizetype m_remaining = 0;  // of the body (Length) or of the chunk in hand
    QByteArray m_line;          // a chunk size or trailer line so far
};

// The head of the first final response in a buffer.
struct ResponseHead {
    int status = 0;
    qsizetype bodyStart = 0;  // past the head and any interim 1xx answers before it
    QByteArray contentType;
    bool hasBody = true;      // false for the answer to HEAD, 204 and 304
    BodyFramer::Framing framing = BodyFramer::Framing::UntilClose;
    qsizetype contentLength = 0;  // for Framing::Length
};

// The head of the first final HTTP/1.1 response in buffer, nullopt until it
// is complete.
std::optional<ResponseHead> responseHead(const QByteArray& buffer, bool headRequest);

// How far the first complete HTTP/1.1 response in buffer reaches: its length
// in bytes (interim 1xx answers included), nullopt while incomplete. A
// response framed by neither Content-Length nor chunked encoding ends when
// the connection closes: for it, untilClose is set and nullopt returned.
std::optional<qsizetype> responseLength(const QByteArray& buffer, bool headRequest, bool* untilClose = nullptr);

}  // namespace scriva::test
