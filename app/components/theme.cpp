/*
 * Builds one theme on first use and gives C++ and every QML engine that same object.
 */
#include "theme.h"

#include <QJSEngine>

namespace scriva {

Theme& Theme::instance() {
    static Theme theme(QColor::fromRgb(brand::seed));
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = &instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

}  // namespace scriva
