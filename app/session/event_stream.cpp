#include "event_stream.h"

#include "session_record.h"

#include <nlohmann/json.hpp>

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

RecordTouch touchedKeys(const ServerEvent& event) {
    if (event.name != "put" && event.name != "patch") return {};
    const auto json = nlohmann::json::parse(event.data.constData(), event.data.constData() + event.data.size(),
                                            nullptr, false);
    if (!json.is_object() || !json.contains("path") || !json["path"].is_string()) return {};
    const std::string path = json["path"].get<std::string>();
    // The first segment of the path names the key; "/" is the record itself.
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) {
        const auto& data = json.contains("data") ? json["data"] : nlohmann::json();
        // A patch at the record names the keys it changes; a put replaces everything.
        if (event.name == "patch" && data.is_object()) {
            return {data.contains(record::kText), data.contains(record::kDictoStatus)};
        }
        return {true, true};
    }
    const std::string key = path.substr(first, path.find('/', first) - first);
    return {key == record::kText, key == record::kDictoStatus};
}

}  // namespace scriva
