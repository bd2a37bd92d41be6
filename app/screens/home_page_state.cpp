#include "home_page_state.h"

#include "background_task.h"
#include "bounded_wait.h"
#include "guarded.h"
#include "screens_log.h"

#include "localization_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <cmath>

namespace scriva {

namespace {

// SCRIVA_KEEP_ANIMATIONS=1 leaves the pulse running while the window is not
// seen: only for measuring what stopping it saves (bench/footprint).
bool pulseWhileUnseen() { return qEnvironmentVariableIntValue("SCRIVA_KEEP_ANIMATIONS") == 1; }

// A close request on the home screen: 1. "offline" into the record, bounded,
// so that a stalled connection cannot keep the window open, 2. a short
// pause, 3. the window destroyed. Finishes without the screen (copies only).
QCoro::Task<> closeAfterGoodbye(QPointer<MainWindow> window, SessionLink* session, QString mobileNumber,
                                HomeTimings timings) {
    if (!window || !window->isPreventClose()) co_return;
    co_await completesWithin(session->updateServerStatus(mobileNumber, QLatin1String(record::kOffline),
                                                         QString::fromUtf8(record::kOffline)),
                             timings.closeWriteLimit);
    co_await QCoro::sleepFor(timings.closeDelay);
    if (window) window->destroy();
}

QString catalogue(const QString& key) { return LocalizationService::instance().getTranslatedValue(key); }

}  // namespace

HomePageState::HomePageState(QString mobileNumber, HomeServices services, MainWindow* window, HomeTimings timings,
                             QObject* parent)
    : ScreenState(parent),
      m_mobileNumber(std::move(mobileNumber)),
      m_services(std::move(services)),
      m_window(window),
      m_timings(timings) {
    m_blinkStepper.setInterval(m_timings.blinkStep);
    connect(&m_blinkStepper, &QTimer::timeout, this,
            [this] { setBlinkPhase((m_blinkPhase + m_timings.blinkStep) % (2 * m_timings.blinkHalfPeriod)); });
}

HomePageState::~HomePageState() { deactivate(); }

// ---- activation ----

void HomePageState::activate() {
    if (m_session) return;
    // 1. The window's close request is answered here from now on.
    if (m_window) {
        m_closeListener = connect(m_window, &MainWindow::closeRequested, this, [this] {
            startInBackground(lcScreens(), "Closing the window",
                              closeAfterGoodbye(m_window, m_services.session, m_mobileNumber, m_timings));
        });
    }
    // 2. The session, whose every change the screen shows.
    m_session = std::make_unique<HomeSession>(m_mobileNumber, m_services, m_timings);
    connect(m_session.get(), &HomeSession::updated, this, [this] { showFields(m_session->fields()); });
    connect(m_session.get(), &HomeSession::phoneConnected, this, [this] {
        QTimer::singleShot(m_timings.minimiseAfterConnect, this, &HomePageState::minimiseIfStillConnected);
    });
    m_session->start();
    // 3. The pulse, while somebody sees it.
    m_blinkStepper.start();
    holdPulse();
}

void HomePageState::deactivate() {
    if (!m_session) return;
    disconnect(m_closeListener);
    // The screen stops listening first: nothing the session says while it
    // ends (a text that waited, the relay let go) reaches a screen mid-teardown.
    disconnect(m_session.get(), nullptr, this, nullptr);
    m_session.reset();
    m_blinkStepper.stop();
    setBlinkPhase({});
}

// ---- what the screen shows, in words ----

QString HomePageState::statusWords(Connection connection) {
    return catalogue(QLatin1String(connection == Connection::Connected ? "connected" : "disconnected"));
}

QString HomePageState::detailWords(StatusDetail detail) {
    switch (detail) {
    case StatusDetail::ConnectFromPhone:
        return tr("Please connect from mobile app");
    case StatusDetail::AcceptRequest:
        return catalogue(QStringLiteral("request_accept"));
    case StatusDetail::ReadyToType:
        return tr("🟢 Ready to type...");
    case StatusDetail::PhoneOnHomePage:
        return tr("🟡 The 'Dicto' app is on the homepage");
    case StatusDetail::PhoneInAppMode:
        return tr("🔵 The 'Dicto' app is in App Mode");
    case StatusDetail::PhoneClosed:
        return tr("🔴 The 'Dicto' app is closed or in the background");
    case StatusDetail::KeyboardSwitched:
        return catalogue(QStringLiteral("keyboard_switch_notice"));
    case StatusDetail::CheckInternet:
        return tr("Please check your internet connection.");
    case StatusDetail::UntrustedCertificate:
        return untrustedCertificateText();
    }
    return {};
}

QString HomePageState::blockWords(TypingBlock block) {
    // Why a dictated text waits, one line each, with what to do about it.
    switch (block) {
    case TypingBlock::NoFocus:
        return tr("No window has the keyboard focus. Click where the text should go.");
    case TypingBlock::OwnWindow:
        return tr("Scriva's own window has the keyboard focus. Click where the text should go.");
    case TypingBlock::ModifierHeld:
        return tr("Release the keys held on the keyboard.");
    case TypingBlock::ElevatedTarget:
        return tr("Scriva can't type into a window that runs as administrator. Click into another window.");
    case TypingBlock::KeysRefused:
        return tr("Windows is not taking typed keys right now. Unlock the computer or close the security prompt.");
    case TypingBlock::Paused:
        return tr("Typing is paused. Resume it from the tray menu.");
    case TypingBlock::FocusMoved:
        return tr(
            "The rest of a text waits for the window it began in. Click back into it, or choose Type the rest here.");
    }
    return {};
}

QString HomePageState::unavailableTitle(const TypingUnavailable& reason) { return catalogue(reason.titleKey); }

QString HomePageState::unavailableText(const TypingUnavailable& reason) { return catalogue(reason.contentKey); }

QString HomePageState::typingBlockedNotice() const {
    return m_fields.typingBlock ? blockWords(*m_fields.typingBlock) : QString();
}

QString HomePageState::typingUnavailableTitle() const {
    return m_fields.typingUnavailable ? unavailableTitle(*m_fields.typingUnavailable) : QString();
}

QString HomePageState::typingUnavailableText() const {
    return m_fields.typingUnavailable ? unavailableText(*m_fields.typingUnavailable) : QString();
}

std::optional<QString> HomePageState::holdNotice() const {
    // Typing that cannot work at all comes first: a pause or a waiting text
    // ends, that does not. The box below says the rest.
    if (m_fields.typingUnavailable) return unavailableTitle(*m_fields.typingUnavailable);
    if (m_fields.typingBlock) return blockWords(*m_fields.typingBlock);
    return std::nullopt;
}

QString HomePageState::detailText() const { return holdNotice().value_or(statusDetail()); }

// ---- what the screen shows ----

void HomePageState::showFields(const HomeFields& fields) {
    m_fields = fields;
    emit screenUpdated();
}

double HomePageState::blinkValue() const {
    // Up from 0 to 1 in the first half period, back down in the second.
    const double half = static_cast<double>(m_timings.blinkHalfPeriod.count());
    return 1.0 - std::abs(static_cast<double>(m_blinkPhase.count()) / half - 1.0);
}

void HomePageState::setBlinkPhase(std::chrono::milliseconds phase) {
    m_blinkPhase = phase;
    emit blinkValueChanged();
}

void HomePageState::setWindowShown(bool shown) {
    if (m_windowShown == shown) return;
    m_windowShown = shown;
    holdPulse();
    emit windowShownChanged();
}

void HomePageState::holdPulse() {
    // A running animation costs a good part of a core: none while nobody
    // can see it (window minimised or hidden).
    if (!m_session) return;
    if (!m_windowShown && !pulseWhileUnseen()) {
        m_blinkStepper.stop();
    } else if (!m_blinkStepper.isActive()) {
        m_blinkStepper.start();
    }
}

void HomePageState::minimiseIfStillConnected() {
    if (m_session && m_session->isConnected() && m_window) m_window->minimize();
}

QStringList HomePageState::recentTextLabels() const {
    return m_session ? m_session->recentTexts().labels() : QStringList();
}

std::optional<QString> HomePageState::recentText(int index) const {
    return m_session ? m_session->recentTexts().at(index) : std::nullopt;
}

// ---- the controls ----

void HomePageState::setTypingSpeedFromSlider(double sliderValue) {
    if (m_session) m_session->setTypingSpeed(speedSliderFrom() + speedSliderTo() - sliderValue);
}

void HomePageState::saveTypingSpeedFromSlider(double sliderValue) {
    if (m_session) m_session->saveTypingSpeed(speedSliderFrom() + speedSliderTo() - sliderValue);
}

void HomePageState::setTypingPaused(bool paused) {
    if (m_session) m_session->setTypingPaused(paused);
}

void HomePageState::setPasting(bool pasting) {
    if (m_session) m_session->setPasting(pasting);
}

void HomePageState::typeRestHere() {
    if (m_session) m_session->typeRestHere();
}

void HomePageState::discardRest() {
    if (m_session) m_session->discardRest();
}

void HomePageState::startLogout() {
    if (m_session) startInBackground(lcScreens(), "Logout", logout());
}

QCoro::Task<> HomePageState::logout() {
    co_await guarded(this, signOut(m_services.session, m_mobileNumber));
    // The screen may have gone meanwhile: then nobody asks for the next one.
    if (m_session) emit loginScreenRequested(m_mobileNumber);
}

}  // namespace scriva
