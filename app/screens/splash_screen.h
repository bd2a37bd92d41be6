#pragma once

#include "connectivity.h"
#include "localization_service.h"
#include "screen_exit.h"
#include "screen_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace scriva {

struct SplashServices {
    Connectivity* connectivity = nullptr;   // none: counts as a failed query
    MainWindow* window = nullptr;  // the main window, for its close requests
    EndProgram endProgram;
    std::chrono::milliseconds wait{3000};
};

// The first screen's state: three seconds of logo, then the network check and
// the next screen (home for a saved number, else login). Without a network
// connection it only offers to close the program.
class SplashScreen : public scriva::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen navigator")
    Q_PROPERTY(bool noInternetShown READ noInternetShown NOTIFY noInternetShownChanged)

public:
    explicit SplashScreen(SplashServices services, QObject* parent = nullptr);
    ~SplashScreen() override;

    bool noInternetShown() const { return m_noInternetShown; }
    bool shown() const { return m_shown; }

    // Once the screen is on display: starts checkState.
    void activate() override;
    QCoro::Task<> checkState();
    Q_INVOKABLE void showNoInternet();
    // The no-connection dialog's Close: the program ends with exit code 0.
    Q_INVOKABLE void closeProgram();
    // The screen has been replaced.
    void deactivate() override;

signals:
    void homeScreenRequested(const QString& mobileNumber);
    void loginScreenRequested();
    void noInternetShownChanged();

private:
    const SplashServices m_services;
    LocalizationService& m_localizationService;
    CloseEndsProgram m_closeEndsProgram;
    bool m_shown = true;
    bool m_started = false;
    bool m_noInternetShown = false;
};

}  // namespace scriva
