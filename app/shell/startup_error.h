#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace scriva {

namespace runtime {
class QtEngine;
}

// Shows why the program cannot start, in the main window, centred at its
// normal size. Its Close button and any close request end the program with
// exit code 1. The message goes to the log as well.
void showStartupError(runtime::QtEngine& engine, const QString& message);

// The page's Close button, and the window's close requests while the window
// manager is not there to intercept them (StartupError.qml's page).
class StartupErrorPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showStartupError")
public:
    using QObject::QObject;
    Q_INVOKABLE void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace scriva
