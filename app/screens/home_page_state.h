#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

#include "configuration.h"
#include "connectivity.h"
#include "home_window.h"
#include "keyboard_output.h"
#include "localization_service.h"
#include "preferences.h"
#include "recent_texts.h"
#include "session_doorbell.h"
#include "session_link.h"
#include "status_monitor.h"
#include "text_relay.h"

namespace scriva {

// What the home screen works with, handed in by the application shell
// (and by tests).
struct HomeServices {
    SessionLink* session = nullptr;
    HomeWindow* window = nullptr;
    Connectivity* connectivity = nullptr;
    std::function<std::unique_ptr<KeyboardOutput>()> createKeyboard = createPlatformKeyboard;
    Transport transport = Transport::Stream;
};

// The home screen's clocks. Tests shorten them; the program uses these.
struct HomeTimings {
    std::chrono::milliseconds statusPoll{2000};
    std::chrono::milliseconds textPoll{300};
    // With the event stream healthy: a status check this often besides those
    // its events ring for, so that a silently dead stream costs at most this
    // long before a text is found.
    std::chrono::milliseconds safetyRead{10000};
    SessionDoorbell::Timings doorbell{};
    std::chrono::milliseconds keyboardNotice{3000};
    std::chrono::milliseconds minimiseAfterConnect{5000};
    std::chrono::milliseconds closeWriteLimit{3000};
    std::chrono::milliseconds closeDelay{500};
    std::chrono::milliseconds blinkHalfPeriod{800};
    // The pulse moves in steps this far apart, not with every frame: under
    // the software renderer each step repaints the card's edge.
    std::chrono::milliseconds blinkStep{100};
};

// The home screen's state: the screen's lifecycle, the typing speed and the
// fields the screen shows. It follows the phone app through the status
// monitor (StatusMonitor) and starts and stops the text relay (TextRelay) as
// the phone connects and leaves; with the event stream as transport, both
// listen to one doorbell (SessionDoorbell) for the whole time it is shown.
// Owned by the screen and gone with it: a routine that resumes after that
// changes nothing (a text poll under way belongs to the relay, which outlives
// the screen and still types and clears a new text).
//
// The fields the screen shows are properties; every screen update emits
// screenUpdated() once, however many fields it changed.
class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen navigator")
    Q_PROPERTY(QString mobileNumber READ mobileNumber CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY screenUpdated)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY screenUpdated)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY screenUpdated)
    Q_PROPERTY(double typingSpeed READ typingSpeed NOTIFY screenUpdated)
    // The speed slider: fast at the right (typing speed is a delay per key).
    Q_PROPERTY(double speedSliderFrom READ speedSliderFrom CONSTANT)
    Q_PROPERTY(double speedSliderTo READ speedSliderTo CONSTANT)
    Q_PROPERTY(double speedSliderValue READ speedSliderValue NOTIFY screenUpdated)
    Q_PROPERTY(double blinkValue READ blinkValue NOTIFY blinkValueChanged)
    Q_PROPERTY(QString typingUnavailableTitle READ typingUnavailableTitle NOTIFY screenUpdated)
    Q_PROPERTY(QString typingUnavailableText READ typingUnavailableText NOTIFY screenUpdated)
    Q_PROPERTY(QString typingBlockedNotice READ typingBlockedNotice NOTIFY screenUpdated)
    Q_PROPERTY(bool typingPaused READ typingPaused NOTIFY screenUpdated)
    Q_PROPERTY(bool pasting READ pasting NOTIFY screenUpdated)

public:
    HomePageState(QString mobileNumber, HomeServices services, HomeTimings timings = {},
                  QObject* parent = nullptr);
    ~HomePageState() override;

    QString mobileNumber() const { return m_mobileNumber; }
    QString statusText() const { return m_statusText; }
    QString statusDetail() const { return m_statusDetail; }
    bool isConnected() const { return m_isConnected; }
    double typingSpeed() const { return m_typingSpeed; }
    double speedSliderFrom() const { return 5; }
    double speedSliderTo() const { return 40; }
    double speedSliderValue() const { return 45 - m_typingSpeed; }
    QString lastText() const { return m_relay ? m_relay->lastText() : QString(); }
    double blinkValue() const;
    // Why nothing can be typed in this session, as the keyboard reports it;
    // empty before start-up (the keyboard is made then) and while typing works.
    QString typingUnavailableTitle() const;
    QString typingUnavailableText() const;
    // Why a dictated text waits (in the record, or half typed), in one line;
    // empty while none does.
    QString typingBlockedNotice() const;
    bool shown() const { return m_shown; }
    bool textPollingActive() const { return m_relay && m_relay->textPollingActive(); }
    KeyboardOutput* keyboard() const { return m_keyboard.get(); }
    TextRelay* relay() const { return m_relay.get(); }

    // Lifecycle: start-up once the screen is shown, teardown when it goes.
    void startUp();
    void teardown();
    // Holds the pulse still while nobody can see it (window minimised or
    // hidden): a running animation costs a good part of a core.
    void setBlinkPaused(bool paused);

    // The user's say over typing (the tray menu). Pausing is not kept
    // across starts; pasting is a preference (text_insertion).
    bool typingPaused() const { return m_keyboard && m_keyboard->typingPaused(); }
    void setTypingPaused(bool paused);
    bool pasting() const { return m_pasting; }
    void setPasting(bool pasting);
    // Whether the rest of a text waits for the window it began in.
    bool restWaiting() const { return m_keyboard && m_keyboard->restWaiting(); }
    void typeRestHere();
    void discardRest();
    // The last texts taken while this screen lives; gone with it (at logout and exit).
    const RecentTexts& recentTexts() const { return m_recentTexts; }

    // Status monitor. Checks run one at a time: one that falls due while
    // another runs is remembered and runs once after it, so the newest
    // answer is the one applied.
    void startStatusPolling();
    void requestStatusCheck();
    QCoro::Task<> checkDictoStatus();
    void updateLocalizedStrings();

    // Typing speed: the slider sets it while dragged and saves it when let go.
    // Loaded with the way texts go in (typed or pasted).
    QCoro::Task<> loadTypingSpeed();
    Q_INVOKABLE void setTypingSpeedFromSlider(double sliderValue);
    Q_INVOKABLE void saveTypingSpeedFromSlider(double sliderValue);
    QCoro::Task<> saveTypingSpeed(double speed);

    // Connectivity, logout, window close.
    void listenToConnectivity();
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);
    QCoro::Task<> logout();
    Q_INVOKABLE void startLogout();
    QCoro::Task<> onWindowClose();

signals:
    void screenUpdated();
    void blinkValueChanged();
    // Logout is done: the login screen replaces this one, with the number.
    void loginScreenRequested(const QString& mobileNumber);

private:
    struct ScreenUpdate {
        std::optional<bool> isConnected = std::nullopt;
        std::optional<QString> statusText = std::nullopt;
        std::optional<QString> statusDetail = std::nullopt;
        std::optional<double> typingSpeed = std::nullopt;
    };
    void update(const ScreenUpdate& change);
    QCoro::Task<> runStatusChecks();
    QString text(const char* key) const;
    QCoro::Task<> failedStatusPoll(bool untrustedCertificate);
    void writeStatusInBackground(const QString& connectionStatus,
                                 std::optional<QString> scrivaStatus);
    void minimiseIfStillConnected();

    const QString m_mobileNumber;
    const HomeServices m_services;
    const HomeTimings m_timings;
    LocalizationService& m_localizationService;
    std::shared_ptr<KeyboardOutput> m_keyboard;
    std::unique_ptr<StatusMonitor> m_statusMonitor;
    std::unique_ptr<SessionDoorbell> m_doorbell;
    std::shared_ptr<TextRelay> m_relay;

    QString m_statusText;
    QString m_statusDetail;
    bool m_isConnected = false;
    double m_typingSpeed = kDefaultTypingSpeed;
    bool m_pasting = false;
    RecentTexts m_recentTexts;

    QTimer m_blinkStepper;  // runs while the pulse moves
    std::chrono::milliseconds m_blinkPhase{0};  // within one period of twice blinkHalfPeriod
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_windowListener;
    bool m_shown = false;
    bool m_checkRunning = false;
    bool m_checkQueued = false;
    // Counts changes of isConnected: a check that waited sees whether
    // anything else has spoken since it did.
    quint64 m_connectionChanges = 0;
};

}  // namespace scriva
