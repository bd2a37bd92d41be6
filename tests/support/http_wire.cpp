#include "http_wire.h"

namespace scriva::test {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

namespace {

// The header lines of a message head (request or status line excluded).
QList<QPair<QByteArray, QByteArray>> parseHeaders(const QList<QByteArray>& lines) {
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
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
        if (buffer.size() < at + size + 2) return std::nullopt;
        at += size + 2;
    }
}

}  // namespace

std::optional<RecordedRequest> takeRequest(QByteArray& buffer, QByteArray* raw) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers = parseHeaders(lines);
    const qsizetype contentLength = headerValue(request.headers, "content-length").toLongLong();
    const qsizetype end = headerEnd + 4 + contentLength;
    if (buffer.size() < end) return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    if (raw) *raw = buffer.left(end);
    buffer.remove(0, end);
    return request;
}

std::optional<qsizetype> responseLength(const QByteArray& buffer, bool headRequest, bool* untilClose) {
    if (untilClose) *untilClose = false;
    qsizetype start = 0;
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n", start);
        if (headerEnd < 0) return std::nullopt;
        const QList<QByteArray> lines = buffer.mid(start, headerEnd - start).split('\n');
        const int status = lines.value(0).trimmed().split(' ').value(1).toInt();
        const qsizetype bodyStart = headerEnd + 4;
        if (status >= 100 && status < 200) {  // interim answer: the final one follows
            start = bodyStart;
            continue;
        }
        if (headRequest || status == 204 || status == 304) return bodyStart;
        const auto headers = parseHeaders(lines);
        if (headerValue(headers, "transfer-encoding").toLower().contains("chunked")) {
            return chunkedEnd(buffer, bodyStart);
        }
        const QByteArray length = headerValue(headers, "content-length");
        if (!length.isEmpty()) {
            const qsizetype end = bodyStart + length.toLongLong();
            return buffer.size() < end ? std::nullopt : std::optional<qsizetype>(end);
        }
        if (untilClose) *untilClose = true;
        return std::nullopt;
    }
}

}  // namespace scriva::test
