#pragma once

#include "firebase_core.h"

namespace scriva {

// Throws FirebaseOptionsError when the options cannot make an app: a required
// option is empty, or databaseURL or authDomain is not an address.
void checkFirebaseOptions(const FirebaseOptions& options);

// The default Firebase app of this process. Nothing here talks to Firebase:
// the session database is reached over its REST interface elsewhere.
class FirebaseApp final : public FirebaseCore {
    Q_OBJECT
public:
    using FirebaseCore::FirebaseCore;

    void initializeApp(FirebaseOptions options) override;
    std::optional<FirebaseOptions> defaultAppOptions() const override { return m_defaultApp; }

private:
    std::optional<FirebaseOptions> m_defaultApp;
};

}  // namespace scriva
