#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace scriva {

// The Firebase project's options, handed over as one unit. apiKey is a
// credential: never log or show it.
struct FirebaseAppOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString databaseURL;
    QString storageBucket;
    QString measurementId;

    bool operator==(const FirebaseAppOptions&) const = default;
};

// Options the Firebase client refuses; what() names the option and what to
// fix, never an option's value.
class FirebaseOptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Firebase platform client.
class FirebaseCore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FirebaseCore() override = default;

    // Checks the options and makes them the default app's. Throws
    // FirebaseOptionsError; initialising again with equal options is fine.
    virtual QCoro::Task<> initializeApp(FirebaseAppOptions options) = 0;
    virtual std::optional<FirebaseAppOptions> defaultAppOptions() const = 0;
};

}  // namespace scriva
