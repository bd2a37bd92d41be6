#pragma once

#include "firebase_options.h"

#include "interfaces_export.h"

#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace scriva {

// Options the Firebase client refuses; what() names the option and what to
// fix, never an option's value.
class FirebaseOptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Firebase platform client.
class SCRIVA_PLUGIN_INTERFACES_EXPORT FirebaseCore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FirebaseCore() override = default;

    // Checks the options and makes them the default app's. Throws
    // FirebaseOptionsError; initialising again with equal options is fine.
    virtual void initializeApp(FirebaseOptions options) = 0;
    virtual std::optional<FirebaseOptions> defaultAppOptions() const = 0;
};

}  // namespace scriva
