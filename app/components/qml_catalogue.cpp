/*
 * Looks up catalogue texts for QML and turns an unknown key into a logged warning and an empty
 * string.
 */
#include "qml_catalogue.h"

#include "localization_service.h"

#include <QJSEngine>
#include <QLoggingCategory>

namespace scriva {

namespace {
Q_LOGGING_CATEGORY(lcCatalogue, "scriva.components")
}

QString QmlCatalogue::text(const QString& key) const {
    try {
        return LocalizationService::instance().getTranslatedValue(key);
    } catch (const UnknownCatalogueKey&) {
        // An exception must not cross into the QML engine.
        qCWarning(lcCatalogue).noquote() << "A screen asked for the unknown catalogue key" << key;
        return {};
    }
}

QmlCatalogue* QmlCatalogue::create(QQmlEngine*, QJSEngine*) {
    static QmlCatalogue catalogue;
    // The object is static, so an engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&catalogue, QJSEngine::CppOwnership);
    return &catalogue;
}

}  // namespace scriva
