#include "qml_catalogue.h"

#include "localization_service.h"
#include "shell_log.h"

#include <QLoggingCategory>
#include <QQmlEngine>

namespace scriva {

QString QmlCatalogue::text(const QString& key) const {
    try {
        return LocalizationService::instance().getTranslatedValue(key);
    } catch (const UnknownCatalogueKey&) {
        // An exception must not cross into the QML engine.
        qCWarning(lcShell).noquote() << "A screen asked for the unknown catalogue key" << key;
        return {};
    }
}

void QmlCatalogue::exposeToQml() {
    static QmlCatalogue catalogue;
    // A factory rather than a registered instance: an instance may serve only
    // one engine, and the screen tests build an engine per window.
    qmlRegisterSingletonType<QmlCatalogue>("Scriva.Shell", 1, 0, "Catalogue", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QJSEngine::setObjectOwnership(&catalogue, QJSEngine::CppOwnership);
        return &catalogue;
    });
}

}  // namespace scriva
