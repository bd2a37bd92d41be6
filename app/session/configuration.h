#pragma once

#include "firebase_options.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace scriva {

// How the program learns of the phone's writes: the database's event stream
// as a doorbell, with polling while it is down; or polling alone.
enum class Transport { Stream, Poll };

struct Configuration {
    FirebaseOptions firebase;  // handed to the Firebase client as it is; apiKey never logged or shown
    QString databaseBaseUrl;  // databaseURL without a trailing slash
    std::chrono::milliseconds requestDeadline{10000};
    Transport transport = Transport::Stream;  // "transport": "stream" or "poll"
    QString sourcePath;  // the file it was read from
};

// A configuration that cannot be used; what() says what to fix.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the JSON text of a configuration file. sourceName appears in errors.
Configuration parseConfiguration(const QByteArray& json, const QString& sourceName);

// The file to read, first found of: the --config argument, $SCRIVA_CONFIG,
// scriva.json beside the executable, scriva.json in the per-user config folder,
// and on Linux /etc/scriva/scriva.json.
// Returns the first candidate that is given (even if it does not exist, so the
// error names it), or nothing when no candidate exists at all.
std::optional<QString> findConfigurationFile(const std::optional<QString>& commandLinePath);

// findConfigurationFile + read + parseConfiguration. Throws ConfigurationError.
Configuration loadConfiguration(const std::optional<QString>& commandLinePath);

// The address without its trailing slashes, so that request paths can be
// appended with one slash of their own.
QString withoutTrailingSlashes(QString address);

// The value of "--config FILE" or "--config=FILE" in an argument list, if any.
std::optional<QString> configArgument(const QStringList& arguments);

}  // namespace scriva
