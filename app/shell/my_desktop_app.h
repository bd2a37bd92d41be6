#pragma once

#include "theme.h"

#include <QLocale>
#include <QObject>
#include <QString>

namespace scriva {

class ScreenNavigator;

namespace runtime {
class QtEngine;
}

// The root application object. It holds no state of its own; it describes the
// application once: title, theme, fonts, locale and the first screen.
class MyDesktopApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    // The application's name as given to the toolkit; the window has its own
    // title ("Scriva").
    static QString title() { return QStringLiteral("Scriva (स्क्रिवा)"); }
    static constexpr QRgb seedColor = 0xFF2E7D32;
    static QString fontFamily() { return QStringLiteral("Roboto"); }
    static QLocale locale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
    static QString firstScreen() { return QStringLiteral("SplashScreen"); }

    MyDesktopApp(runtime::QtEngine& engine, ScreenNavigator& navigator, QObject* parent = nullptr);

    Theme& theme() { return m_theme; }

    // Builds the root of the view (a white page holding the screen wrapper)
    // and opens the first screen.
    void run();

private:
    runtime::QtEngine& m_engine;
    ScreenNavigator& m_navigator;
    Theme m_theme;
};

}  // namespace scriva
