#include "splash_screen.h"

#include "background_task.h"
#include "guarded.h"
#include "preferences.h"
#include "screens_log.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>

namespace scriva {

SplashScreen::SplashScreen(SplashServices services, QObject* parent)
    : ScreenState(parent),
      m_services(std::move(services)),
      m_localizationService(LocalizationService::instance()),
      m_closeEndsProgram(this, m_services.window, m_services.endProgram) {}

SplashScreen::~SplashScreen() = default;

void SplashScreen::activate() {
    if (m_started) return;
    m_started = true;
    startInBackground(lcScreens(), "The splash screen's check", checkState());
}

QCoro::Task<> SplashScreen::checkState() {
    co_await guarded(this, QCoro::sleepFor(m_services.wait));
    if (!m_shown) co_return;

    // A query that fails counts as no connection: the screen would otherwise
    // stay with its spinner for good.
    bool connected = false;
    if (m_services.connectivity) {
        try {
            connected = hasNetwork(co_await guarded(this, m_services.connectivity->checkConnectivity()));
        } catch (const std::exception& error) {
            qCDebug(lcScreens) << "Connectivity query failed:" << error.what();
        }
    }
    if (!m_shown) co_return;
    if (!connected) {
        showNoInternet();
        co_return;
    }

    m_localizationService.initialize();

    const std::optional<QString> mobile = co_await guarded(this, loadSavedMobileNumber());
    if (!m_shown) co_return;
    if (mobile) {
        emit homeScreenRequested(*mobile);
    } else {
        emit loginScreenRequested();
    }
}

void SplashScreen::showNoInternet() {
    if (m_noInternetShown) return;
    m_noInternetShown = true;
    emit noInternetShownChanged();
}

void SplashScreen::closeProgram() {
    if (m_services.endProgram) m_services.endProgram(0);
}

void SplashScreen::deactivate() {
    m_shown = false;
    m_closeEndsProgram.release();
}

}  // namespace scriva
