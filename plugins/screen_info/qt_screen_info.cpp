#include "qt_screen_info.h"

#include "plugin_registrar.h"
#include "screen_info_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace scriva {

QList<Display> QtScreenInfo::getAllDisplays() {
    QList<Display> displays;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        Display display;
        display.id = screen->name();
        display.bounds = screen->geometry();
        const QRect available = screen->availableGeometry();
        if (!available.isEmpty()) display.workArea = QRectF(available);
        display.primary = screen == primary;
        display.scaleFactor = screen->devicePixelRatio();
        displays << display;
    }
    return displays;
}

QPointF QtScreenInfo::getCursorScreenPoint() {
    return QPointF(QCursor::pos());
}

}  // namespace scriva

extern "C" void ScreenInfoPluginRegisterWithRegistrar(scriva::runtime::PluginRegistrar* registrar) {
    registrar->publish(new scriva::QtScreenInfo());
}
