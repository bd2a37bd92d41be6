/*
 * Checks and decodes the values exchanged with the session database: the mobile number, the bytes
 * of an answer and the JSON in it. Both parsers go through parseJson, so malformed JSON and a
 * wrong shape reach the caller as the same SessionError. No state is kept between calls. Error
 * messages name keys and JSON types, not the values found.
 */
#include "session_record.h"

#include <QList>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace scriva {

using Json = nlohmann::ordered_json;

bool isValidMobileNumber(const QString& number) {
    if (number.size() != 10) return false;
    for (QChar c : number) {
        // Compared by range because QChar::isDigit would also accept digits of other scripts, such
        // as Devanagari.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

QString decodeBody(const QByteArray& contentType, const QByteArray& body) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") continue;
        QByteArray charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
            charset = charset.mid(1, charset.size() - 2);
        }
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
        // The first charset parameter settles the matter: an unknown name means Latin-1, even for
        // application/json.
        return QString::fromLatin1(body);
    }
    if (mediaType == "application/json") return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

namespace {

Json parseJson(const QString& text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::parse_error&) {
        // The library's own message quotes the input it last read, which could be dictated text,
        // so a fixed one replaces it.
        throw SessionError("the answer is not JSON");
    }
}

const char* typeName(const Json& value) {
    return value.type_name();
}

}  // namespace

SessionStatus parseSessionStatus(const QString& json) {
    const Json value = parseJson(json);
    if (!value.is_object()) {
        throw SessionError(std::string("the record is a JSON ") + typeName(value) + ", not an object");
    }
    auto read = [&value](const char* key) -> std::optional<QString> {
        const auto it = value.find(key);
        // A null value reads the same as a missing key; an empty string is kept as a value.
        if (it == value.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) {
            throw SessionError(std::string(key) + " is a JSON " + typeName(*it) + ", not a string");
        }
        return QString::fromStdString(it->get<std::string>());
    };
    SessionStatus status;
    status.dictoStatus = read(record::kDictoStatus);
    status.scrivaStatus = read(record::kScrivaStatus);
    status.connectionStatus = read(record::kConnectionStatus);
    const auto text = value.find(record::kText);
    // Unlike the state keys, a text of another type does not throw here: it counts as no text, as
    // "" does.
    status.holdsText = text != value.end() && text->is_string() && !text->get_ref<const std::string&>().empty();
    return status;
}

QString parseTextValue(const QString& json) {
    const Json value = parseJson(json);
    if (!value.is_string()) {
        throw SessionError(std::string("text is a JSON ") + typeName(value) + ", not a string");
    }
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace scriva
