/*
 * Adds the resource root to an engine's QML import paths.
 */
#include "qml_modules.h"

#include <QQmlEngine>

namespace scriva {

void findScrivaQmlModules(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace scriva
