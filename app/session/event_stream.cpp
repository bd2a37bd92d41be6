#include "event_stream.h"

#include "session_record.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace scriva {

std::vector<ServerEvent> ServerEventParser::feed(const QByteArray& bytes) {
    std::vector<ServerEvent> events;
    for (const char c : bytes) {
        // A CR ends its line at once; an LF right after it (maybe in the next piece) ends nothing.
        if (std::exchange(m_skipLineFeed, false) && c == '\n') continue;
        if (c == '\r' || c == '\n') {
            takeLine(std::exchange(m_pending, {}), events);
            m_skipLineFeed = c == '\r';
        } else {
            m_pending.append(c);
        }
    }
    return events;
}

void ServerEventParser::takeLine(QByteArray line, std::vector<ServerEvent>& events) {
    if (line.isEmpty()) {  // dispatch
        if (!m_data.isEmpty()) events.push_back({m_name.isEmpty() ? QByteArray("message") : m_name, m_data.join('\n')});
        m_name.clear();
        m_data.clear();
        return;
    }
    if (line.startsWith(':')) return;
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' ')) value.remove(0, 1);
    if (field == "event") m_name = value;
    else if (field == "data") m_data.append(value);
}

namespace {

// A "put" or "patch" event: the path it writes at, and the data written there.
struct Write {
    std::string path;
    nlohmann::json data;
    bool patch = false;
};

std::optional<Write> writeIn(const ServerEvent& event) {
    if (event.name != "put" && event.name != "patch") return std::nullopt;
    const auto json = nlohmann::json::parse(event.data.constData(), event.data.constData() + event.data.size(),
                                            nullptr, false);
    if (!json.is_object() || !json.contains("path") || !json["path"].is_string()) return std::nullopt;
    return Write{json["path"].get<std::string>(), json.contains("data") ? json["data"] : nlohmann::json(),
                 event.name == "patch"};
}

}  // namespace

RecordTouch touchedKeys(const ServerEvent& event) {
    const std::optional<Write> write = writeIn(event);
    if (!write) return {};
    const std::string& path = write->path;
    const nlohmann::json& data = write->data;
    // A text only matters when there is one: its removal (our own clear
    // among them) leaves nothing to type.
    const auto textIn = [](const nlohmann::json& object) {
        return object.is_object() && object.contains(record::kText) && !object[record::kText].is_null();
    };
    // The first segment of the path names the key; "/" is the record itself.
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) {
        // A patch names the keys it changes; a put replaces the whole record.
        if (write->patch) return {textIn(data), data.is_object() && data.contains(record::kDictoStatus)};
        return {textIn(data), true};
    }
    const std::string key = path.substr(first, path.find('/', first) - first);
    return {key == record::kText && !(path.size() == first + key.size() && data.is_null()), key == record::kDictoStatus};
}

TextReport textInEvent(const ServerEvent& event) {
    const std::optional<Write> write = writeIn(event);
    if (!write) return {};
    const nlohmann::json& data = write->data;
    const auto report = [](const nlohmann::json& text) -> TextReport {
        if (text.is_null()) return {TextReport::Kind::Gone, {}};
        if (text.is_string()) return {TextReport::Kind::Holds, QString::fromStdString(text.get<std::string>())};
        return {};
    };
    const auto first = write->path.find_first_not_of('/');
    const bool namesText = data.is_object() && data.contains(record::kText);
    if (first == std::string::npos && !write->patch) {
        // The whole record replaced: a record without a text has none.
        return namesText ? report(data[record::kText]) : TextReport{TextReport::Kind::Gone, {}};
    }
    if (first == std::string::npos) return namesText ? report(data[record::kText]) : TextReport{};  // the keys named
    // A put of the text itself; a patch there, or a write below it, leaves its shape to a read.
    if (!write->patch && write->path.substr(first) == record::kText) return report(data);
    return {};
}

RecordEventStream::RecordEventStream(QNetworkAccessManager* network, QUrl address,
                                     std::chrono::milliseconds silenceLimit,
                                     std::chrono::milliseconds firstEventLimit)
    : m_network(network),
      m_address(std::move(address)),
      m_silenceLimit(silenceLimit),
      m_firstEventLimit(firstEventLimit) {
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        if (m_streaming) {
            end(QStringLiteral("no keep-alive in time"));
        } else if (m_requestSent) {
            // The database answers with its first event at once: a proxy
            // holds the answer, or its events.
            end(QStringLiteral("no event within %1 ms of the request").arg(m_firstEventLimit.count()), true);
        } else {
            end(QStringLiteral("no answer in time"));  // the way to the database is down
        }
    });
    m_echo.setSingleShot(true);
    connect(&m_echo, &QTimer::timeout, this, [this] {
        end(QStringLiteral("an event expected within %1 ms did not come").arg(m_echo.interval()), true);
    });
}

RecordEventStream::~RecordEventStream() { close(); }

void RecordEventStream::open() {
    close();
    if (!m_network) return;
    ++m_serial;
    QNetworkRequest request(m_address);
    request.setRawHeader("Accept", "text/event-stream");
    // The database may send the stream from another host (307).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_parser = {};
    m_reply = m_network->get(request);
    m_silence.start(m_silenceLimit);  // an answer that never comes counts as silence too
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::requestSent, this, [this, reply] {
        if (reply != m_reply || m_requestSent) return;
        m_requestSent = true;
        m_silence.start(m_firstEventLimit);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply != m_reply || m_answered) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) return;  // the redirect is being followed
        // A server error or a refusal may pass: its end (below) lets the owner ask again.
        if (status < 200 || status >= 300) return;
        if (!reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().startsWith("text/event-stream")) {
            close();
            emit notStreaming(status);
            return;
        }
        // Healthy only once an event is through: headers alone prove nothing.
        m_answered = true;
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply && m_answered) readEvents();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_reply) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_answered) {
            end(QStringLiteral("the stream ended"));
        } else if (status != 0) {
            end(QStringLiteral("answered status %1").arg(status));
        } else {
            end(QStringLiteral("no stream opened"));
        }
    });
}

void RecordEventStream::close() {
    m_silence.stop();
    m_echo.stop();
    m_requestSent = false;
    m_answered = false;
    m_streaming = false;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void RecordEventStream::expectEvent(std::chrono::milliseconds within, std::chrono::steady_clock::time_point since) {
    if (!m_streaming || m_echo.isActive()) return;
    if (m_lastEventAt >= since) {
        emit expectedEventArrived();
        return;
    }
    m_echo.start(within);
}

void RecordEventStream::end(const QString& reason, bool heldBack) {
    close();
    emit lost(reason, heldBack);
}

void RecordEventStream::readEvents() {
    // A receiver may close the stream, or open another: the rest of these events are then not its.
    const QNetworkReply* const reply = m_reply;
    const auto gone = [this, reply] { return m_reply != reply; };
    for (const ServerEvent& event : m_parser.feed(m_reply->readAll())) {
        // Each whole event counts as life, and proves that events pass.
        m_silence.start(m_silenceLimit);
        // The opening event (the whole record, which may fill a proxy's
        // block) proves nothing of the small ones after it.
        if (m_streaming) m_lastEventAt = std::chrono::steady_clock::now();
        if (m_echo.isActive()) {
            m_echo.stop();
            emit expectedEventArrived();
            if (gone()) return;
        }
        if (!std::exchange(m_streaming, true)) {
            emit opened();
            if (gone()) return;
        }
        if (event.name == "cancel" || event.name == "auth_revoked") {
            end(QString::fromLatin1(event.name));
            return;
        }
        RecordTouch keys = touchedKeys(event);
        if (const TextReport report = textInEvent(event); report.kind != TextReport::Kind::Unsaid) {
            keys.text = false;  // said: nothing to read for it
            emit textReported(report);
            if (gone()) return;
        }
        if (keys.text || keys.status) emit touched(keys);
        if (gone()) return;
    }
}

}  // namespace scriva
