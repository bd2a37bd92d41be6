#pragma once

#include "interfaces_export.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace scriva {

// One display, in logical pixels of the virtual desktop.
struct Display {
    QString id;
    QRectF bounds;
    std::optional<QRectF> workArea;  // without task bars and docks; unknown on some systems
    bool primary = false;
    double scaleFactor = 1.0;
};

// The displays and the mouse pointer, for placing the main window.
class SCRIVA_PLUGIN_INTERFACES_EXPORT ScreenInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenInfo() override = default;

    virtual QList<Display> getAllDisplays() = 0;
    virtual QPointF getCursorScreenPoint() = 0;
};

}  // namespace scriva
