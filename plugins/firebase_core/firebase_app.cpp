#include "firebase_app.h"

#include "firebase_core_plugin.h"
#include "plugin_registrar.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFirebase, "scriva.firebase")

namespace scriva {

namespace {

[[noreturn]] void refuse(const QString& what) {
    throw FirebaseOptionsError(QStringLiteral("Firebase options: %1").arg(what).toStdString());
}

}  // namespace

void checkFirebaseOptions(const FirebaseOptions& options) {
    // The four options without which no Firebase app exists.
    const std::pair<const char*, const QString*> required[] = {
        {"apiKey", &options.apiKey},
        {"appId", &options.appId},
        {"messagingSenderId", &options.messagingSenderId},
        {"projectId", &options.projectId},
    };
    for (const auto& [name, value] : required) {
        if (value->trimmed().isEmpty()) {
            refuse(QStringLiteral("\"%1\" is empty; copy it from the Firebase project's settings")
                       .arg(QLatin1String(name)));
        }
    }
    if (!options.databaseURL.isEmpty()) {
        const QUrl url(options.databaseURL, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
            refuse(QStringLiteral("\"databaseURL\" must be an address such as "
                                  "https://PROJECT-default-rtdb.firebaseio.com"));
        }
    }
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    if (!options.authDomain.isEmpty() && !hostName.match(options.authDomain).hasMatch()) {
        refuse(QStringLiteral("\"authDomain\" must be a host name such as PROJECT.firebaseapp.com"));
    }
}

void FirebaseApp::initializeApp(FirebaseOptions options) {
    checkFirebaseOptions(options);
    if (m_defaultApp && *m_defaultApp != options) {
        refuse(QStringLiteral("the default app already exists with other options"));
    }
    m_defaultApp = std::move(options);
    qCInfo(lcFirebase).noquote() << "Default app ready for project" << m_defaultApp->projectId;
}

}  // namespace scriva

extern "C" void FirebaseCorePluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar* registrar) {
    registrar->publish(new scriva::FirebaseApp());
}
