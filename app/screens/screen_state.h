#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace scriva {

// A screen's state object, as the screen navigator runs it: made with the
// screen, activated once the screen's QML is built and in the window, and
// deactivated once when another screen replaces it (or the navigator goes),
// before it is deleted. What a screen starts (checks, a session, listening
// to the window) starts in activate() and ends in deactivate(); the QML
// only shows the state and passes the user's input on.
//
// A screen's state derives from it by its qualified name (public
// scriva::ScreenState): Qt 6.4's QML type registrar looks the base up as
// written, and an unqualified one leaves the QML types without it.
class ScreenState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    // Each is called once by the navigator; a second call does nothing.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

}  // namespace scriva
