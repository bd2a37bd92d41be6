#include "home_page_state.h"

#include "background_task.h"
#include "bounded_wait.h"
#include "screens_log.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>

#include <cmath>

#include "preferences.h"

namespace scriva {

namespace {

constexpr char kCheckInternet[] = QT_TR_NOOP("Please check your internet connection.");
constexpr char kInitialDetail[] = QT_TR_NOOP("Please connect from mobile app");

// Why a dictated text waits, one line each, with what to do about it.
QString blockNotice(TypingBlock block) {
    switch (block) {
    case TypingBlock::NoFocus:
        return HomePageState::tr("No window has the keyboard focus. Click where the text should go.");
    case TypingBlock::OwnWindow:
        return HomePageState::tr("Scriva's own window has the keyboard focus. Click where the text should go.");
    case TypingBlock::ModifierHeld:
        return HomePageState::tr("Release the keys held on the keyboard.");
    case TypingBlock::ElevatedTarget:
        return HomePageState::tr("Scriva can't type into a window that runs as administrator. Click into another window.");
    case TypingBlock::KeysRefused:
        return HomePageState::tr(
            "Windows is not taking typed keys right now. Unlock the computer or close the security prompt.");
    case TypingBlock::Paused:
        return HomePageState::tr("Typing is paused. Resume it from the tray menu.");
    case TypingBlock::FocusMoved:
        return HomePageState::tr(
            "The rest of a text waits for the window it began in. Click back into it, or choose Type the rest here.");
    }
    return {};
}

}  // namespace

HomePageState::HomePageState(QString mobileNumber, HomeServices services, HomeTimings timings, QObject* parent)
    : QObject(parent),
      m_mobileNumber(std::move(mobileNumber)),
      m_services(std::move(services)),
      m_timings(timings),
      m_localizationService(LocalizationService::instance()),
      m_statusText(tr("Disconnected")),
      m_statusDetail(tr(kInitialDetail)) {}

HomePageState::~HomePageState() = default;

QString HomePageState::text(const char* key) const {
    return m_localizationService.getTranslatedValue(QLatin1String(key));
}

double HomePageState::blinkValue() const {
    // Up from 0 to 1 in the first half period, back down in the second.
    const double half = static_cast<double>(m_timings.blinkHalfPeriod.count());
    return 1.0 - std::abs(static_cast<double>(m_blinkPhase.count()) / half - 1.0);
}

QString HomePageState::typingUnavailableTitle() const {
    const auto reason = m_keyboard ? m_keyboard->typingUnavailable() : std::nullopt;
    return reason ? m_localizationService.getTranslatedValue(reason->titleKey) : QString();
}

QString HomePageState::typingUnavailableText() const {
    const auto reason = m_keyboard ? m_keyboard->typingUnavailable() : std::nullopt;
    return reason ? m_localizationService.getTranslatedValue(reason->contentKey) : QString();
}

QString HomePageState::typingBlockedNotice() const {
    // Paused is said at once, not only when a text comes to wait.
    if (typingPaused()) return blockNotice(TypingBlock::Paused);
    const auto block = m_relay ? m_relay->typingBlock() : std::nullopt;
    // A text held back by a pause that has ended waits only for the next read.
    if (!block || block == TypingBlock::Paused) return {};
    return blockNotice(*block);
}

void HomePageState::update(const ScreenUpdate& change) {
    if (change.isConnected) {
        m_isConnected = *change.isConnected;
        ++m_connectionChanges;
    }
    if (change.statusText) m_statusText = *change.statusText;
    if (change.statusDetail) m_statusDetail = *change.statusDetail;
    if (change.typingSpeed) m_typingSpeed = *change.typingSpeed;
    emit screenUpdated();
}

void HomePageState::writeStatusInBackground(const QString& connectionStatus,
                                            std::optional<QString> scrivaStatus) {
    if (m_statusMonitor) m_statusMonitor->writeStatus(connectionStatus, std::move(scrivaStatus));
}

// ---- lifecycle ----

void HomePageState::startUp() {
    if (m_shown) return;
    m_shown = true;
    if (m_services.window) {
        m_windowListener = connect(m_services.window, &HomeWindow::closeRequested, this,
                                   [this] { startInBackground(lcScreens(), "Closing the window", onWindowClose()); });
    }
    if (m_services.session) {
        m_statusMonitor = std::make_unique<StatusMonitor>(
            *m_services.session, m_mobileNumber,
            StatusMonitor::Periods{m_timings.statusPoll, m_timings.safetyRead});
        connect(m_statusMonitor.get(), &StatusMonitor::checkDue, this, &HomePageState::requestStatusCheck);
        if (m_services.transport == Transport::Stream && m_services.session->network()) {
            m_doorbell = std::make_unique<SessionDoorbell>(m_services.session->network(),
                                                           m_services.session->recordAddress(m_mobileNumber),
                                                           m_timings.doorbell);
            m_statusMonitor->followDoorbell(m_doorbell.get());
        }
    }
    // The screen has read the fields by now: the keyboard's report reaches it
    // through screenUpdated, emitted by updateLocalizedStrings() below and
    // again whenever the report changes.
    m_keyboard = m_services.createKeyboard ? m_services.createKeyboard() : nullptr;
    if (m_keyboard) {
        m_keyboard->setUnavailableListener([this, guard = QPointer<HomePageState>(this)] {
            if (guard && m_shown) update({});
        });
    }
    if (m_keyboard && m_services.session) {
        m_relay = TextRelay::create(
            *m_services.session, m_mobileNumber, m_keyboard,
            [this, guard = QPointer<HomePageState>(this)] { return guard ? m_typingSpeed : kDefaultTypingSpeed; },
            m_timings.textPoll);
        connect(m_relay.get(), &TextRelay::typingBlockChanged, this, [this] {
            if (m_shown) update({});
        });
        connect(m_relay.get(), &TextRelay::textTaken, this, [this](const QString& text) {
            if (!m_shown) return;
            m_recentTexts.add(text);
            update({});
        });
        if (m_doorbell) {
            m_relay->followDoorbell(m_doorbell.get());
            connect(m_statusMonitor.get(), &StatusMonitor::textSeen, m_relay.get(), &TextRelay::checkTextNow);
        }
    }
    updateLocalizedStrings();

    m_blinkStepper.setInterval(m_timings.blinkStep);
    connect(&m_blinkStepper, &QTimer::timeout, this, [this] {
        m_blinkPhase = (m_blinkPhase + m_timings.blinkStep) % (2 * m_timings.blinkHalfPeriod);
        emit blinkValueChanged();
    });
    m_blinkStepper.start();

    startInBackground(lcScreens(), "Loading the typing speed", loadTypingSpeed());
    startStatusPolling();
    if (m_doorbell) m_doorbell->start();
    listenToConnectivity();
}

void HomePageState::teardown() {
    if (!m_shown) return;
    m_shown = false;
    disconnect(m_windowListener);
    if (m_statusMonitor) m_statusMonitor->stop();
    if (m_doorbell) m_doorbell->stop();
    if (m_relay) m_relay->stopTextPolling();
    m_blinkStepper.stop();
    m_blinkPhase = {};
    emit blinkValueChanged();
    disconnect(m_connectivitySubscription);
    writeStatusInBackground(QLatin1String(record::kOffline), std::nullopt);
}

void HomePageState::setBlinkPaused(bool paused) {
    if (!m_shown) return;
    if (paused) {
        m_blinkStepper.stop();
    } else if (!m_blinkStepper.isActive()) {
        m_blinkStepper.start();
    }
}

// ---- the user's say over typing ----

void HomePageState::setTypingPaused(bool paused) {
    if (!m_keyboard || !m_shown || paused == typingPaused()) return;
    m_keyboard->setTypingPaused(paused);
    qCInfo(lcScreens) << (paused ? "Typing paused" : "Typing resumed");
    update({});
    // A text left in the record while paused is taken now, not at the next ring.
    if (!paused && m_relay) m_relay->checkTextNow();
}

void HomePageState::setPasting(bool pasting) {
    if (!m_shown || pasting == m_pasting) return;
    m_pasting = pasting;
    if (m_keyboard) m_keyboard->setTextInsertion(pasting ? TextInsertion::Paste : TextInsertion::Type);
    update({});
    startInBackground(lcScreens(), "Saving how texts go in", [](bool paste) -> QCoro::Task<> {
        try {
            PreferenceStore* store = co_await PreferenceStore::getInstance();
            store->setString(QLatin1String(kTextInsertionKey),
                             QLatin1String(paste ? kTextInsertionPaste : kTextInsertionType));
        } catch (const PreferenceError& error) {
            qCDebug(lcScreens) << "Text insertion not saved:" << error.what();
        }
    }(pasting));
}

void HomePageState::typeRestHere() {
    if (m_keyboard) m_keyboard->typeRestHere();
}

void HomePageState::discardRest() {
    if (m_keyboard) m_keyboard->discardRest();
}

void HomePageState::updateLocalizedStrings() {
    update({.statusText = text(m_isConnected ? "connected" : "disconnected")});
}

// ---- status monitor ----

void HomePageState::startStatusPolling() {
    if (m_statusMonitor) m_statusMonitor->start();
}

void HomePageState::requestStatusCheck() {
    if (!m_shown) return;
    if (m_checkRunning) {
        m_checkQueued = true;
        return;
    }
    m_checkRunning = true;
    startInBackground(lcScreens(), "Status check", runStatusChecks());
}

QCoro::Task<> HomePageState::runStatusChecks() {
    QPointer<HomePageState> guard(this);
    do {
        m_checkQueued = false;
        try {
            co_await checkDictoStatus();
        } catch (const std::exception& error) {
            qCDebug(lcScreens) << "Status check stopped:" << error.what();
        }
        if (!guard) co_return;
    } while (m_checkQueued && m_shown);
    m_checkRunning = false;
}

QCoro::Task<> HomePageState::checkDictoStatus() {
    QPointer<HomePageState> guard(this);
    if (!m_statusMonitor) co_return;
    const StatusCheck check = co_await m_statusMonitor->check();
    if (!guard || !m_shown) co_return;
    if (check.failed) {
        co_await failedStatusPoll(check.untrustedCertificate);
        co_return;
    }
    if (!check.seen) co_return;  // no record, or an answer that carries nothing

    const StatusRow& row = check.row;
    const QString detail = row.detail ? statusDetailText(row.detail) : text("request_accept");

    if (row.connected == m_isConnected) {
        if (m_statusDetail != detail) update({.statusDetail = detail});
    } else if (row.connected) {
        const quint64 before = m_connectionChanges;
        bool switched = false;
        if (const std::shared_ptr<KeyboardOutput> keyboard = m_keyboard) {
            switched = co_await keyboard->switchKeyboardIfNecessary();
        }
        // Whatever changed the connection meanwhile is newer than this answer.
        if (!guard || !m_shown || m_connectionChanges != before) co_return;
        update({.isConnected = true,
                .statusText = text("connected"),
                .statusDetail = switched ? text("keyboard_switch_notice") : detail});
        if (switched) {
            const quint64 connected = m_connectionChanges;
            co_await QCoro::sleepFor(m_timings.keyboardNotice);
            if (!guard || !m_shown || m_connectionChanges != connected) co_return;
            update({.statusDetail = detail});
        }
        if (m_relay) m_relay->startTextPolling();
        QTimer::singleShot(m_timings.minimiseAfterConnect, this, &HomePageState::minimiseIfStillConnected);
    } else {
        update({.isConnected = false, .statusText = text("disconnected"), .statusDetail = detail});
        if (m_relay) m_relay->stopTextPolling();
        if (m_keyboard) m_keyboard->resetKeyboardCheck();
    }

    m_statusMonitor->answer(check);
}

QCoro::Task<> HomePageState::failedStatusPoll(bool untrustedCertificate) {
    // The debug line was written by the request itself.
    QPointer<HomePageState> guard(this);
    if (untrustedCertificate) {
        // The network works; what answers is not trusted.
        update({.isConnected = false, .statusText = text("disconnected"), .statusDetail = untrustedCertificateText()});
        m_statusMonitor->answerFailure();
        co_return;
    }
    bool network = false;
    if (m_services.connectivity) {
        try {
            network = hasNetwork(co_await m_services.connectivity->checkConnectivity());
        } catch (const std::exception&) {
            network = false;  // cannot tell: show the network hint
        }
    }
    if (!guard || !m_shown) co_return;
    if (!network) {
        update({.isConnected = false,
                .statusText = text("disconnected"),
                .statusDetail = tr(kCheckInternet)});
    } else if (m_isConnected) {
        update({.isConnected = false,
                .statusText = text("disconnected"),
                .statusDetail = text("request_accept")});
    }
    m_statusMonitor->answerFailure();
}

void HomePageState::minimiseIfStillConnected() {
    if (m_shown && m_isConnected && m_services.window) m_services.window->minimize();
}

// ---- typing speed ----

QCoro::Task<> HomePageState::loadTypingSpeed() {
    QPointer<HomePageState> guard(this);
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        if (!guard || !m_shown) co_return;
        m_pasting = savedPasting(*store);
        if (m_keyboard) m_keyboard->setTextInsertion(m_pasting ? TextInsertion::Paste : TextInsertion::Type);
        update({.typingSpeed = savedTypingSpeed(*store).value_or(kDefaultTypingSpeed)});
    } catch (const PreferenceError& error) {
        qCDebug(lcScreens) << "Typing speed not loaded:" << error.what();
    }
}

void HomePageState::setTypingSpeedFromSlider(double sliderValue) {
    update({.typingSpeed = 45.0 - sliderValue});
}

void HomePageState::saveTypingSpeedFromSlider(double sliderValue) {
    startInBackground(lcScreens(), "Saving the typing speed", saveTypingSpeed(45.0 - sliderValue));
}

QCoro::Task<> HomePageState::saveTypingSpeed(double speed) {
    // Touches nothing of the state after its wait: the speed is saved even
    // when the screen has gone meanwhile.
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        store->setDouble(QLatin1String(kTypingSpeedKey), speed);
    } catch (const PreferenceError& error) {
        qCDebug(lcScreens) << "Typing speed not saved:" << error.what();
    }
}

// ---- connectivity, logout, close ----

void HomePageState::listenToConnectivity() {
    if (!m_services.connectivity) return;
    m_connectivitySubscription =
        connect(m_services.connectivity, &Connectivity::connectivityChanged, this,
                &HomePageState::onConnectivityChanged);
}

void HomePageState::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
    if (!m_shown) return;
    if (!hasNetwork(kinds)) {
        writeStatusInBackground(QLatin1String(record::kOffline), std::nullopt);
        update({.isConnected = false,
                .statusText = text("disconnected"),
                .statusDetail = tr(kCheckInternet)});
    } else {
        requestStatusCheck();
    }
}

void HomePageState::startLogout() {
    startInBackground(lcScreens(), "Logout", logout());
}

QCoro::Task<> HomePageState::logout() {
    QPointer<HomePageState> guard(this);
    const QString mobile = m_mobileNumber;
    co_await m_services.session->updateServerStatus(mobile, QLatin1String(record::kOffline),
                                                    QString::fromUtf8(record::kLoginPage));
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        store->remove(QLatin1String(kUserMobileKey));
    } catch (const PreferenceError& error) {
        qCDebug(lcScreens) << "Saved number not removed:" << error.what();
    }
    if (!guard || !m_shown) co_return;
    emit loginScreenRequested(mobile);
}

QCoro::Task<> HomePageState::onWindowClose() {
    // Touches nothing of the state after its first wait: the window closes
    // even when the screen has gone meanwhile.
    QPointer<HomeWindow> window = m_services.window;
    if (!window || !window->isPreventClose()) co_return;
    const std::chrono::milliseconds closeDelay = m_timings.closeDelay;
    // Bounded: a stalled connection must not keep the window open.
    co_await completesWithin(
        m_services.session->updateServerStatus(m_mobileNumber, QLatin1String(record::kOffline),
                                               QString::fromUtf8(record::kOffline)),
        m_timings.closeWriteLimit);
    co_await QCoro::sleepFor(closeDelay);
    if (window) window->destroy();
}

}  // namespace scriva
