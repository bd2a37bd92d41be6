/*
 * Finds where HTTP/1.1 messages begin and end in bytes that arrive in arbitrary pieces. Two
 * approaches live here. The free functions work on a buffer that the caller keeps filling: they
 * return nullopt while the message is incomplete and start over from the beginning on the next
 * call. BodyFramer instead keeps its state between calls, so a long body can be followed without
 * being stored. takeRequest removes what it has parsed, while responseHead and responseLength
 * leave the buffer as it is and return offsets into it.
 */
#include "http_wire.h"

#include <algorithm>

namespace scriva::test {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    // An absent header and one with an empty value look the same to the caller.
    return {};
}

namespace {

// The header lines of a message head (request or status line excluded).
QList<QPair<QByteArray, QByteArray>> parseHeaders(const QList<QByteArray>& lines) {
    QList<QPair<QByteArray, QByteArray>> headers;
    // Index 0 is the request or status line. The lines were split at '\n' alone, so trimming also
    // removes the '\r' left at each end.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or with nothing before it. Splitting at the first colon keeps
        // later ones in the value: "Host: a:80" gives "a:80".
        if (colon <= 0) continue;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// End of a chunked body that starts at from, or nullopt while incomplete.
std::optional<qsizetype> chunkedEnd(const QByteArray& buffer, qsizetype from) {
    // For "5\r\nhello\r\n0\r\n\r\n" with from 0, the first size line moves at to 3, the data and
    // its CRLF move it to 10, the zero chunk moves it to 13, and the empty line gives the end, 15.
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        QByteArray sizeText = buffer.mid(at, lineEnd - at);
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0) sizeText.truncate(extension);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok) return std::nullopt;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailer fields, then an empty line.
            if (buffer.mid(at, 2) == "\r\n") return at + 2;
            const qsizetype trailerEnd = buffer.indexOf("\r\n\r\n", at);
            return trailerEnd < 0 ? std::nullopt : std::optional<qsizetype>(trailerEnd + 4);
        }
        // The 2 is the CRLF that closes the chunk's data; it is not counted in the size.
        if (buffer.size() < at + size + 2) return std::nullopt;
        at += size + 2;
    }
}

}  // namespace

// Takes one complete request off the front of the buffer. Until the whole body has come the buffer
// stays untouched, so the caller can append and try again; bytes of a following request remain for
// the next call.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer, QByteArray* raw) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers = parseHeaders(lines);
    // Without the header the value is empty and converts to 0, so the request ends with its head.
    const qsizetype contentLength = headerValue(request.headers, "content-length").toLongLong();
    const qsizetype end = headerEnd + 4 + contentLength;
    if (buffer.size() < end) return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // The exact bytes must be copied before the removal below.
    if (raw) *raw = buffer.left(end);
    buffer.remove(0, end);
    return request;
}

// Parses the head of the final answer, skipping interim ones. bodyStart counts from the start of
// the buffer, so it includes any interim heads before it: after a 25-byte "100 Continue" head the
// search goes on at 25.
std::optional<ResponseHead> responseHead(const QByteArray& buffer, bool headRequest) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n", start);
        if (headerEnd < 0) return std::nullopt;
        const QList<QByteArray> lines = buffer.mid(start, headerEnd - start).split('\n');
        ResponseHead head;
        head.status = lines.value(0).trimmed().split(' ').value(1).toInt();
        head.bodyStart = headerEnd + 4;
        if (head.status >= 100 && head.status < 200) {  // interim answer: the final one follows
            start = head.bodyStart;
            continue;
        }
        const auto headers = parseHeaders(lines);
        head.contentType = headerValue(headers, "content-type");
        // Answers to HEAD, and 204 and 304, end with their head even if they carry a
        // Content-Length.
        head.hasBody = !headRequest && head.status != 204 && head.status != 304;
        const QByteArray length = headerValue(headers, "content-length");
        // Chunked is tested first because it overrides a Content-Length when both are present.
        if (headerValue(headers, "transfer-encoding").toLower().contains("chunked")) {
            head.framing = BodyFramer::Framing::Chunked;
        } else if (!length.isEmpty()) {
            head.framing = BodyFramer::Framing::Length;
            head.contentLength = length.toLongLong();
        }
        return head;
    }
}

// nullopt has two meanings, told apart by untilClose: false means more bytes are needed, true
// means that only the closing of the connection ends the body.
std::optional<qsizetype> responseLength(const QByteArray& buffer, bool headRequest, bool* untilClose) {
    if (untilClose) *untilClose = false;
    const std::optional<ResponseHead> head = responseHead(buffer, headRequest);
    if (!head) return std::nullopt;
    if (!head->hasBody) return head->bodyStart;
    switch (head->framing) {
        case BodyFramer::Framing::Chunked:
            return chunkedEnd(buffer, head->bodyStart);
        case BodyFramer::Framing::Length: {
            const qsizetype end = head->bodyStart + head->contentLength;
            return buffer.size() < end ? std::nullopt : std::optional<qsizetype>(end);
        }
        case BodyFramer::Framing::UntilClose:
            break;
    }
    if (untilClose) *untilClose = true;
    return std::nullopt;
}

// length counts only for Length framing; with Chunked, each size line sets m_remaining anew. An
// empty Length body is done before any byte is fed.
BodyFramer::BodyFramer(Framing framing, qsizetype length)
    : m_framing(framing), m_state(State::Body), m_remaining(length) {
    if (framing == Framing::Chunked) m_state = State::ChunkSize;
    if (framing == Framing::Length && length <= 0) m_state = State::Done;
}

// Consumes bytes up to the end of the body and appends the content, without chunk framing, to
// payload if given. A result smaller than bytes.size() means the body ended there and the rest
// belongs to something else.
qsizetype BodyFramer::feed(QByteArrayView bytes, QByteArray* payload) {
    // A line longer than this is no chunk size or trailer that anyone sends.
    constexpr qsizetype kLongestLine = 4096;
    qsizetype at = 0;
    while (at < bytes.size() && m_state != State::Done) {
        switch (m_state) {
            case State::Body: {
                // With UntilClose everything is taken and Done is never reached from here.
                const qsizetype take =
                    m_framing == Framing::Length ? std::min(m_remaining, bytes.size() - at) : bytes.size() - at;
                if (payload) payload->append(bytes.sliced(at, take));
                at += take;
                if (m_framing == Framing::Length && (m_remaining -= take) == 0) m_state = State::Done;
                break;
            }
            case State::ChunkData: {
                const qsizetype take = std::min(m_remaining, bytes.size() - at);
                if (payload) payload->append(bytes.sliced(at, take));
                at += take;
                if ((m_remaining -= take) == 0) m_state = State::ChunkEnd;
                break;
            }
            // These three states read a line byte by byte into m_line, which survives between
            // calls: "1" in one call and "0\r\n" in the next still give size 0x10, 16 bytes.
            case State::ChunkSize:
            case State::ChunkEnd:
            case State::Trailer: {
                const char c = bytes[at++];
                if (c != '\n') {
                    m_line.append(c);
                    // Gives up on chunked framing: the collected bytes and everything after them
                    // count as body until the close, which also keeps m_line bounded.
                    if (m_line.size() > kLongestLine) {
                        if (payload) payload->append(m_line);
                        m_line.clear();
                        m_framing = Framing::UntilClose;
                        m_state = State::Body;
                    }
                    break;
                }
                QByteArray line = m_line.trimmed();
                m_line.clear();
                // This line is just the CRLF after the chunk's data, so its content is dropped.
                if (m_state == State::ChunkEnd) {
                    m_state = State::ChunkSize;
                } else if (m_state == State::Trailer) {
                    // Trailer fields are skipped; the empty line after them ends the body.
                    if (line.isEmpty()) m_state = State::Done;
                } else {
                    if (const qsizetype extension = line.indexOf(';'); extension >= 0) line.truncate(extension);
                    bool ok = false;
                    m_remaining = line.trimmed().toLongLong(&ok, 16);
                    if (!ok || m_remaining < 0) {
                        if (payload) payload->append(line + '\n');
                        m_framing = Framing::UntilClose;
                        m_state = State::Body;
                    } else {
                        m_state = m_remaining == 0 ? State::Trailer : State::ChunkData;
                    }
                }
                break;
            }
            case State::Done:
                break;
        }
    }
    return at;
}

}  // namespace scriva::test
