#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace scriva {

// Keys and values of the session record that this program reads or writes.
namespace record {
inline constexpr char kDictoStatus[] = "dicto_status";
inline constexpr char kText[] = "text";
inline constexpr char kScrivaStatus[] = "scriva_status";
inline constexpr char kConnectionStatus[] = "connectionStatus";
inline constexpr char kWinStatus[] = "Win_Status";

// dicto_status values written by the phone app.
inline constexpr char kConnectCom[] = "connectCom";
inline constexpr char kDictoHomePage[] = "HomePage";
inline constexpr char kConnectApp[] = "connectApp";
inline constexpr char kBackground[] = "Background";

// Values this program writes.
inline constexpr char kLoginPage[] = "LoginPage";
inline constexpr char kTypingMood[] = "Typing Mood";
inline constexpr char kScrivaHomepage[] = "Homepage";  // lower-case p, unlike the phone's "HomePage"
inline constexpr char kOffline[] = "offline";
inline constexpr char kOnline[] = "Online";
inline constexpr char kWindows[] = "Windows";
}  // namespace record

// A session request that could not be sent or failed: no answer before the
// deadline, a network error, a status that was not expected, a number that is
// not ten digits, or an answer (record or text) without the expected shape.
// what() goes to the debug log, so it never holds the number or dictated text.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three state keys of a session record; absent keys have no value. And
// whether the record holds a text, which a text read would then fetch.
struct SessionStatus {
    std::optional<QString> dictoStatus;
    std::optional<QString> scrivaStatus;
    std::optional<QString> connectionStatus;
    bool holdsText = false;
    bool operator==(const SessionStatus&) const = default;
};

// True for exactly ten ASCII digits: the only form a mobile number may take,
// since it becomes part of every request address.
bool isValidMobileNumber(const QString& number);

// Turns an answer body into text by its Content-Type: the named charset when
// given and known, UTF-8 for application/json without one, Latin-1 otherwise.
QString decodeBody(const QByteArray& contentType, const QByteArray& body);

// Reads a status poll answer (JSON text, not "null"). Throws SessionError when
// it is not an object or a state key holds anything but a string.
SessionStatus parseSessionStatus(const QString& json);

// Reads a text poll answer (JSON text, not "null"). Throws SessionError unless
// it is a JSON string.
QString parseTextValue(const QString& json);

}  // namespace scriva
