#include "configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace scriva {

namespace {

constexpr auto kFileName = "scriva.json";

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

[[noreturn]] void fail(const QString& sourceName, const QString& what) {
    throw ConfigurationError(QStringLiteral("Configuration %1: %2").arg(sourceName, what).toStdString());
}

}  // namespace

Configuration parseConfiguration(const QByteArray& json, const QString& sourceName) {
    nlohmann::ordered_json object;
    try {
        object = nlohmann::ordered_json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::parse_error& error) {
        // what() starts with the library's own tag; the rest says where and why.
        QString reason = QString::fromUtf8(error.what());
        reason = reason.mid(reason.indexOf(QLatin1Char(']')) + 1).trimmed();
        fail(sourceName, QStringLiteral("is not valid JSON (%1)").arg(reason));
    }
    if (!object.is_object()) fail(sourceName, QStringLiteral("must hold a JSON object"));

    Configuration config;
    config.sourcePath = sourceName;
    struct Field {
        const char* name;
        QString FirebaseOptions::*member;
    };
    static constexpr Field fields[] = {
        {"apiKey", &FirebaseOptions::apiKey},
        {"appId", &FirebaseOptions::appId},
        {"messagingSenderId", &FirebaseOptions::messagingSenderId},
        {"projectId", &FirebaseOptions::projectId},
        {"authDomain", &FirebaseOptions::authDomain},
        {"databaseURL", &FirebaseOptions::databaseURL},
        {"storageBucket", &FirebaseOptions::storageBucket},
        {"measurementId", &FirebaseOptions::measurementId},
    };
    for (const Field& field : fields) {
        const auto value = object.find(field.name);
        if (value == object.end() || value->is_null()) continue;
        if (!value->is_string()) {
            fail(sourceName, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(field.name)));
        }
        config.firebase.*field.member = QString::fromStdString(value->get<std::string>());
    }

    const QString databaseUrl = config.firebase.databaseURL.trimmed();
    if (databaseUrl.isEmpty()) {
        fail(sourceName, QStringLiteral("\"databaseURL\" is missing; set it to the session "
                                        "database's address, such as "
                                        "https://PROJECT-default-rtdb.firebaseio.com"));
    }
    const QUrl url(databaseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool plausible = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                           !url.hasQuery() && !url.hasFragment() &&
                           (url.path().isEmpty() || url.path() == QLatin1String("/"));
    if (!plausible) {
        fail(sourceName, QStringLiteral("\"databaseURL\" must be a scheme and a host, such as "
                                        "https://PROJECT-default-rtdb.firebaseio.com"));
    }
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && isLoopbackHost(url.host()))) {
        fail(sourceName, QStringLiteral("\"databaseURL\" must use https (plain http is allowed "
                                        "only for a database on this computer: localhost, "
                                        "127.0.0.1 or ::1)"));
    }
    config.databaseBaseUrl = withoutTrailingSlashes(databaseUrl);

    if (const auto deadline = object.find("requestDeadlineMs"); deadline != object.end()) {
        const double ms = deadline->is_number() ? deadline->get<double>() : -1;
        if (ms < 1 || ms > 600000) {
            fail(sourceName, QStringLiteral("\"requestDeadlineMs\" must be a number of "
                                            "milliseconds from 1 to 600000"));
        }
        config.requestDeadline = std::chrono::milliseconds(static_cast<long long>(ms));
    }

    if (const auto transport = object.find("transport"); transport != object.end()) {
        if (*transport == "stream") {
            config.transport = Transport::Stream;
        } else if (*transport == "poll") {
            config.transport = Transport::Poll;
        } else {
            fail(sourceName, QStringLiteral("\"transport\" must be \"stream\" or \"poll\""));
        }
    }
    return config;
}

std::optional<QString> findConfigurationFile(const std::optional<QString>& commandLinePath) {
    if (commandLinePath) return commandLinePath;
    const QString fromEnvironment = qEnvironmentVariable("SCRIVA_CONFIG");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    QStringList candidates;
    if (QCoreApplication::instance()) {
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kFileName));
    }
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!userFolder.isEmpty()) candidates << QDir(userFolder).filePath(QLatin1String(kFileName));
#if defined(Q_OS_LINUX)
    candidates << QStringLiteral("/etc/scriva/") + QLatin1String(kFileName);  // where the package puts it
#endif
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

Configuration loadConfiguration(const std::optional<QString>& commandLinePath) {
    const std::optional<QString> path = findConfigurationFile(commandLinePath);
    if (!path) {
        throw ConfigurationError(
            "No configuration found. Pass --config FILE, set SCRIVA_CONFIG, or put scriva.json "
            "beside the program, in the user's config folder or (on Linux) in /etc/scriva, holding the project's Firebase "
            "options (apiKey, appId, messagingSenderId, projectId, authDomain, databaseURL, "
            "storageBucket, measurementId).");
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(*path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    }
    return parseConfiguration(file.readAll(), *path);
}

QString withoutTrailingSlashes(QString address) {
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

std::optional<QString> configArgument(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--config") && i + 1 < arguments.size()) return arguments[i + 1];
        if (argument.startsWith(QLatin1String("--config="))) return argument.mid(9);
    }
    return std::nullopt;
}

}  // namespace scriva
