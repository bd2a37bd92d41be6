#include "theme.h"

#include <QQmlEngine>

namespace scriva {

void Theme::exposeToQml() {
    // A factory rather than a registered instance: an instance may serve only
    // one engine, and the screen tests build an engine per window.
    qmlRegisterSingletonType<Theme>("Scriva.Shell", 1, 0, "Theme", [this](QQmlEngine*, QJSEngine*) -> QObject* {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        return this;
    });
}

}  // namespace scriva
