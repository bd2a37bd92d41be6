#include "home_page_state.h"

#include "preferences.h"
#include "text_safety.h"

#include <QCoro/QCoroTimer>
#include <QtDebug>

namespace scriva {

namespace {

constexpr char kReadyToType[] = "🟢 Ready to type...";
constexpr char kCheckInternet[] = "Please check your internet connection.";
constexpr char kInitialDetail[] = "Please connect from mobile app";

// What one status poll makes of the phone app's dicto_status.
struct StatusRow {
    bool connected;
    const char* statusTextKey;
    const char* detail;  // a fixed text, or nullptr for the catalogue's request_accept
    const char* scrivaStatus;
    const char* connectionStatus;
};

StatusRow rowFor(const std::optional<QString>& dictoStatus) {
    static constexpr struct {
        const char* dictoStatus;
        StatusRow row;
    } rows[] = {
        {record::kConnectCom, {true, "connected", kReadyToType, record::kTypingMood, record::kOnline}},
        {record::kHomePage,
         {false, "disconnected", "🟡 The 'Dicto' app is on the homepage", record::kHomepage, record::kOnline}},
        {record::kConnectApp,
         {false, "disconnected", "🔵 The 'Dicto' app is in App Mode", record::kHomepage, record::kOffline}},
        {record::kBackground,
         {false, "disconnected", "🔴 The 'Dicto' app is closed or in the background", record::kHomepage,
          record::kOffline}},
    };
    if (dictoStatus) {
        for (const auto& entry : rows) {
            if (*dictoStatus == QLatin1String(entry.dictoStatus)) return entry.row;
        }
    }
    return {false, "disconnected", nullptr, record::kHomepage, record::kOffline};
}

// Whether task completes within limit; the task goes on either way.
QCoro::Task<bool> completesWithin(QCoro::Task<bool> task, std::chrono::milliseconds limit) {
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    auto watch = [](QCoro::Task<bool> t, std::shared_ptr<QTimer> wake,
                    std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(t);
        *done = true;
        wake->start(0);
    };
    timer->start(limit);
    watch(std::move(task), timer, finished);
    if (!*finished) co_await qCoro(timer.get()).waitForTimeout();
    co_return *finished;
}

}  // namespace

std::shared_ptr<HomePageState> HomePageState::create(QString mobileNumber, HomeServices services,
                                                     HomeTimings timings) {
    return std::shared_ptr<HomePageState>(
        new HomePageState(std::move(mobileNumber), std::move(services), timings));
}

HomePageState::HomePageState(QString mobileNumber, HomeServices services, HomeTimings timings)
    : m_mobileNumber(std::move(mobileNumber)),
      m_services(std::move(services)),
      m_timings(timings),
      m_localizationService(LocalizationService::instance()),
      m_statusText(QStringLiteral("Disconnected")),
      m_statusDetail(QString::fromUtf8(kInitialDetail)) {}

HomePageState::~HomePageState() = default;

QString HomePageState::text(const char* key) const {
    return m_localizationService.getTranslatedValue(QLatin1String(key));
}

double HomePageState::blinkValue() const {
    return m_blinkController ? m_blinkController->currentValue().toDouble() : 0.0;
}

QString HomePageState::typingUnavailableTitle() const {
    const auto reason = m_keyboard ? m_keyboard->typingUnavailable() : std::nullopt;
    return reason ? m_localizationService.getTranslatedValue(reason->titleKey) : QString();
}

QString HomePageState::typingUnavailableText() const {
    const auto reason = m_keyboard ? m_keyboard->typingUnavailable() : std::nullopt;
    return reason ? m_localizationService.getTranslatedValue(reason->contentKey) : QString();
}

void HomePageState::update(const ScreenUpdate& change) {
    if (change.isConnected) m_isConnected = *change.isConnected;
    if (change.statusText) m_statusText = *change.statusText;
    if (change.statusDetail) m_statusDetail = *change.statusDetail;
    if (change.typingSpeed) m_typingSpeed = *change.typingSpeed;
    emit screenUpdated();
}

void HomePageState::writeStatusInBackground(const QString& connectionStatus,
                                            std::optional<QString> scrivaStatus) {
    // Not waited for; a failure leaves a debug line only.
    m_services.session->updateServerStatus(m_mobileNumber, connectionStatus, std::move(scrivaStatus));
}

// ---- lifecycle ----

void HomePageState::startUp() {
    if (m_shown) return;
    m_shown = true;
    if (m_services.windowManager) {
        m_windowListener = connect(m_services.windowManager, &WindowManager::closeRequested, this,
                                   [this] { onWindowClose(); });
    }
    m_keyboard = m_services.createKeyboard();
    updateLocalizedStrings();

    m_blinkController = std::make_unique<QVariantAnimation>();
    m_blinkController->setStartValue(0.0);
    m_blinkController->setKeyValueAt(0.5, 1.0);
    m_blinkController->setEndValue(0.0);
    m_blinkController->setDuration(static_cast<int>(2 * m_timings.blinkHalfPeriod.count()));
    m_blinkController->setLoopCount(-1);
    connect(m_blinkController.get(), &QVariantAnimation::valueChanged, this, &HomePageState::blinkValueChanged);
    m_blinkController->start();

    loadTypingSpeed();
    startStatusPolling();
    listenToConnectivity();
}

void HomePageState::teardown() {
    if (!m_shown) return;
    m_shown = false;
    disconnect(m_windowListener);
    m_statusTimer.reset();
    m_textTimer.reset();
    m_blinkController.reset();
    disconnect(m_connectivitySubscription);
    writeStatusInBackground(QLatin1String(record::kOffline), std::nullopt);
}

void HomePageState::updateLocalizedStrings() {
    update({.statusText = text(m_isConnected ? "connected" : "disconnected")});
}

// ---- status monitor ----

void HomePageState::startStatusPolling() {
    m_statusTimer = std::make_unique<QTimer>();
    m_statusTimer->setInterval(m_timings.statusPoll);
    connect(m_statusTimer.get(), &QTimer::timeout, this, [this] { checkDictoStatus(); });
    m_statusTimer->start();
}

QCoro::Task<> HomePageState::checkDictoStatus() {
    auto self = shared_from_this();
    const StatusPoll poll = co_await m_services.session->fetchStatus(m_mobileNumber);
    if (!m_shown) co_return;
    if (poll.failed) {
        co_await failedStatusPoll();
        co_return;
    }
    if (!poll.status) co_return;  // no record, or an answer that carries nothing

    const StatusRow row = rowFor(poll.status->dictoStatus);
    const QString detail = row.detail ? QString::fromUtf8(row.detail) : text("request_accept");

    if (row.connected == m_isConnected) {
        if (m_statusDetail != detail) update({.statusDetail = detail});
    } else if (row.connected) {
        const bool switched = co_await m_keyboard->switchKeyboardIfNecessary();
        if (!m_shown) co_return;
        update({.isConnected = true,
                .statusText = text("connected"),
                .statusDetail = switched ? text("keyboard_switch_notice") : detail});
        if (switched) {
            co_await QCoro::sleepFor(m_timings.keyboardNotice);
            if (!m_shown) co_return;
            update({.statusDetail = detail});
        }
        startTextPolling();
        QTimer::singleShot(m_timings.minimiseAfterConnect, [self] { self->minimiseIfStillConnected(); });
    } else {
        update({.isConnected = false, .statusText = text("disconnected"), .statusDetail = detail});
        stopTextPolling();
        m_keyboard->resetKeyboardCheck();
    }

    const QString scrivaStatus = QString::fromUtf8(row.scrivaStatus);
    const QString connectionStatus = QString::fromUtf8(row.connectionStatus);
    if (poll.status->scrivaStatus != scrivaStatus || poll.status->connectionStatus != connectionStatus) {
        writeStatusInBackground(connectionStatus, scrivaStatus);
    }
}

QCoro::Task<> HomePageState::failedStatusPoll() {
    // The debug line was written by the request itself.
    bool network = false;
    if (m_services.connectivity) {
        try {
            network = hasNetwork(co_await m_services.connectivity->checkConnectivity());
        } catch (const std::exception&) {
            network = false;  // cannot tell: show the network hint
        }
    }
    if (!m_shown) co_return;
    if (!network) {
        update({.isConnected = false,
                .statusText = text("disconnected"),
                .statusDetail = QString::fromUtf8(kCheckInternet)});
    } else if (m_isConnected) {
        update({.isConnected = false, .statusText = text("disconnected"), .statusDetail = text("request_accept")});
    }
    writeStatusInBackground(QLatin1String(record::kOffline), QString::fromUtf8(record::kHomepage));
}

void HomePageState::minimiseIfStillConnected() {
    if (m_shown && m_isConnected && m_services.windowManager) m_services.windowManager->minimize();
}

// ---- text relay ----

void HomePageState::startTextPolling() {
    if (m_keyboard && m_keyboard->typingUnavailable()) {
        // Nothing could be typed: leave the texts in the record rather than take them.
        qDebug() << "Typing is not possible in this session; texts stay in the record";
        return;
    }
    m_textTimer = std::make_unique<QTimer>();
    m_textTimer->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % late
    m_textTimer->setInterval(m_timings.textPoll);
    connect(m_textTimer.get(), &QTimer::timeout, this, [this] { fetchAndProcessText(); });
    m_textTimer->start();
}

void HomePageState::stopTextPolling() { m_textTimer.reset(); }

QCoro::Task<> HomePageState::fetchAndProcessText() {
    auto self = shared_from_this();
    // A poll under way completes even when the screen has gone meanwhile.
    const TextPoll poll = co_await m_services.session->fetchText(m_mobileNumber);
    if (poll.failed || !poll.text || poll.text->isEmpty() || *poll.text == m_lastText) co_return;
    // Steps without a wait between them: no other poll can see this text as new.
    simulateTyping(*poll.text);
    m_lastText = *poll.text;
    co_await m_services.session->clearText(m_mobileNumber);
}

void HomePageState::simulateTyping(const QString& text) {
    m_typingQueue.push_back(makeSafeForTyping(text) + QLatin1Char(' '));
    if (!m_typing) typeQueuedTexts();  // its first character goes out before this returns
}

QCoro::Task<> HomePageState::typeQueuedTexts() {
    auto self = shared_from_this();
    m_typing = true;
    while (!m_typingQueue.empty()) {
        const QString next = std::move(m_typingQueue.front());
        m_typingQueue.pop_front();
        try {
            // The speed is taken when a text starts: a slider move applies from the next text.
            co_await m_keyboard->typeText(next, m_typingSpeed);
        } catch (const std::exception& error) {
            qDebug() << "Typing stopped:" << error.what();
        }
    }
    m_typing = false;
}

// ---- typing speed ----

QCoro::Task<> HomePageState::loadTypingSpeed() {
    auto self = shared_from_this();
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        if (!m_shown) co_return;
        update({.typingSpeed = savedTypingSpeed(*store)});
    } catch (const PreferenceError& error) {
        qDebug() << "Typing speed not loaded:" << error.what();
    }
}

void HomePageState::setTypingSpeedFromSlider(double sliderValue) {
    update({.typingSpeed = 45.0 - sliderValue});
}

void HomePageState::saveTypingSpeedFromSlider(double sliderValue) { saveTypingSpeed(45.0 - sliderValue); }

QCoro::Task<> HomePageState::saveTypingSpeed(double speed) {
    auto self = shared_from_this();
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        co_await store->setDouble(QLatin1String(kTypingSpeedKey), speed);
    } catch (const PreferenceError& error) {
        qDebug() << "Typing speed not saved:" << error.what();
    }
}

// ---- connectivity, logout, close ----

void HomePageState::listenToConnectivity() {
    if (!m_services.connectivity) return;
    m_connectivitySubscription = connect(m_services.connectivity, &Connectivity::connectivityChanged, this,
                                         &HomePageState::onConnectivityChanged);
}

void HomePageState::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
    if (!m_shown) return;
    if (!hasNetwork(kinds)) {
        writeStatusInBackground(QLatin1String(record::kOffline), std::nullopt);
        update({.isConnected = false,
                .statusText = text("disconnected"),
                .statusDetail = QString::fromUtf8(kCheckInternet)});
    } else {
        checkDictoStatus();
    }
}

void HomePageState::startLogout() { logout(); }

QCoro::Task<> HomePageState::logout() {
    auto self = shared_from_this();
    const QString mobile = m_mobileNumber;
    co_await m_services.session->updateServerStatus(mobile, QLatin1String(record::kOffline),
                                                    QString::fromUtf8(record::kLoginPage));
    try {
        PreferenceStore* store = co_await PreferenceStore::getInstance();
        co_await store->remove(QLatin1String(kUserMobileKey));
    } catch (const PreferenceError& error) {
        qDebug() << "Saved number not removed:" << error.what();
    }
    if (!m_shown) co_return;
    emit loginScreenRequested(mobile);
}

QCoro::Task<> HomePageState::onWindowClose() {
    auto self = shared_from_this();
    if (!m_services.windowManager) co_return;
    QPointer<WindowManager> windowManager = m_services.windowManager;
    if (!co_await windowManager->isPreventClose()) co_return;
    // Bounded: a stalled connection must not keep the window open.
    co_await completesWithin(m_services.session->updateServerStatus(m_mobileNumber, QLatin1String(record::kOffline),
                                                                    QString::fromUtf8(record::kOffline)),
                             m_timings.closeWriteLimit);
    co_await QCoro::sleepFor(m_timings.closeDelay);
    if (windowManager) windowManager->destroy();
}

}  // namespace scriva
