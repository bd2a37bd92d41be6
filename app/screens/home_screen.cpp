#include "home_screen.h"

namespace scriva {

namespace {
// SCRIVA_KEEP_ANIMATIONS=1 leaves the pulse running while the window is not
// seen: only for measuring what stopping it saves (bench/footprint).
bool pulseWhileUnseen() { return qEnvironmentVariableIntValue("SCRIVA_KEEP_ANIMATIONS") == 1; }
}  // namespace

HomeScreen::HomeScreen(QString mobileNumber, HomeServices services, HomeTimings timings, QObject* parent)
    : QObject(parent), m_page(std::make_unique<HomePage>(std::move(mobileNumber), std::move(services), timings)) {
    connect(homeState(), &HomePageState::loginScreenRequested, this, &HomeScreen::loginScreenRequested);
}

// The page's destructor runs the teardown, if dispose() has not.
HomeScreen::~HomeScreen() = default;

void HomeScreen::setWindowShown(bool shown) {
    if (m_windowShown == shown) return;
    m_windowShown = shown;
    homeState()->setBlinkPaused(!shown && !pulseWhileUnseen());
    emit windowShownChanged();
}

void HomeScreen::show() {
    if (m_started) return;
    m_started = true;
    m_page->show();
    homeState()->setBlinkPaused(!m_windowShown && !pulseWhileUnseen());
}

void HomeScreen::dispose() {
    homeState()->teardown();
}

}  // namespace scriva
