#pragma once

#include <QString>

namespace scriva {

// The Firebase project's eight options, as the configuration file holds them
// and as the Firebase client takes them. apiKey is a credential: never log or
// show it.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString databaseURL;
    QString storageBucket;
    QString measurementId;

    bool operator==(const FirebaseOptions&) const = default;
};

}  // namespace scriva
