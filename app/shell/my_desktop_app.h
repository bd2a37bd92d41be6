#pragma once

#include "brand_colours.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace scriva {

class ScreenNavigator;

namespace runtime {
class QtEngine;
}

// The root application object. It holds no state of its own; it describes the
// application once: title, fonts, locale and the first screen (the theme is
// the singleton Theme, from the brand colours).
class MyDesktopApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    // The application's name as given to the toolkit; the window has its own
    // title ("Scriva").
    static QString title() { return QStringLiteral("Scriva (स्क्रिवा)"); }
    static constexpr QRgb seedColor = brand::seed;
    static QString fontFamily() { return QStringLiteral("Roboto"); }
    static QLocale locale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
    static QString firstScreen() { return QStringLiteral("SplashScreen"); }

    MyDesktopApp(runtime::QtEngine& engine, ScreenNavigator& navigator, QObject* parent = nullptr);
    ~MyDesktopApp() override;

    // The QML singleton (import Scriva.Shell): the process's one instance,
    // made and kept by C++ (null before it is made).
    static MyDesktopApp* create(QQmlEngine*, QJSEngine*);

    // Builds the root of the view (a white page holding the screen wrapper)
    // and opens the first screen.
    void run();

private:
    runtime::QtEngine& m_engine;
    ScreenNavigator& m_navigator;
    static inline MyDesktopApp* s_instance = nullptr;
};

}  // namespace scriva
