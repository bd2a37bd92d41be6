#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "configuration.h"
#include "connectivity.h"
#include "keyboard_output.h"
#include "recent_texts.h"
#include "session_doorbell.h"
#include "session_link.h"
#include "session_state.h"
#include "status_monitor.h"
#include "text_relay.h"

namespace scriva {

// What a signed-in session works with, handed in by the application shell
// (and by tests).
struct HomeServices {
    SessionLink* session = nullptr;
    Connectivity* connectivity = nullptr;
    // The program's one keyboard, shared by its sessions and their relays
    // (tests give their own); none where nothing is to be typed.
    std::shared_ptr<KeyboardOutput> keyboard;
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

// Where a session stands, as the home screen and the tray show it; they put
// it into words.
struct HomeFields {
    Connection connection = Connection::Disconnected;
    StatusDetail statusDetail = StatusDetail::ConnectFromPhone;
    double typingSpeed = kDefaultTypingSpeed;
    // Why nothing can be typed in this session, as the keyboard reports it;
    // none while typing works.
    std::optional<TypingUnavailable> typingUnavailable;
    // Why a dictated text waits (in the record, or half typed); Paused at
    // once while the user pauses typing; none while no text waits.
    std::optional<TypingBlock> typingBlock;
    bool typingPaused = false;
    bool pasting = false;
    bool restWaiting = false;

    bool isConnected() const { return connection == Connection::Connected; }
};

// One signed-in session of one mobile number, for as long as the home screen
// shows it: it follows the phone app through the status monitor
// (StatusMonitor), starts and stops the text relay (TextRelay) as the phone
// connects and leaves, and, with the event stream as transport, lets both
// listen to one doorbell (SessionDoorbell). Destroying it ends the session:
// "offline" is written, and a text poll under way still types and clears its
// text (it belongs to the relay).
//
// It speaks in states (HomeFields), never in words. The program's home
// screen drives it through HomePageState, which words them; the headless
// relay and the tests drive it directly.
class HomeSession : public QObject {
    Q_OBJECT

public:
    HomeSession(QString mobileNumber, HomeServices services, HomeTimings timings = {}, QObject* parent = nullptr);
    ~HomeSession() override;

    // 1. Makes the keyboard, 2. the status monitor and the doorbell, 3. the
    // text relay, then 4. loads the typing speed and 5. how texts go in,
    // 6. starts the checks and 7. listens to the network. Once.
    void start();

    QString mobileNumber() const { return m_mobileNumber; }
    Connection connection() const;
    StatusDetail statusDetail() const { return m_statusDetail; }
    bool isConnected() const { return m_isConnected; }
    double typingSpeed() const { return m_typingSpeed; }
    std::optional<TypingUnavailable> typingUnavailable() const;
    // Why a dictated text waits, if one does (Paused at once while paused).
    std::optional<TypingBlock> typingBlock() const;
    HomeFields fields() const;
    QString lastText() const { return m_relay ? m_relay->lastText() : QString(); }
    bool textPollingActive() const { return m_relay && m_relay->textPollingActive(); }
    KeyboardOutput* keyboard() const { return m_keyboard.get(); }
    TextRelay* relay() const { return m_relay.get(); }

    // The typing speed: set while the slider moves, saved when it is let go.
    void setTypingSpeed(double speed);
    void saveTypingSpeed(double speed);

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
    // The last texts taken in this session.
    const RecentTexts& recentTexts() const { return m_recentTexts; }

    // Status checks run one at a time: one that falls due while another runs
    // is remembered and runs once after it, so the newest answer is applied.
    void requestStatusCheck();
    QCoro::Task<> checkDictoStatus();
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);

signals:
    // Some field changed; once per change, however many fields it touched.
    void updated();
    // The phone connected: the home screen gets out of the way.
    void phoneConnected();

private:
    struct Change {
        std::optional<bool> isConnected = std::nullopt;
        std::optional<StatusDetail> statusDetail = std::nullopt;
        std::optional<double> typingSpeed = std::nullopt;
    };
    void update(const Change& change);
    QCoro::Task<> runStatusChecks();
    QCoro::Task<> failedStatusPoll(bool untrustedCertificate);
    QCoro::Task<> loadTypingSpeed();
    QCoro::Task<> loadTextInsertion();

    const QString m_mobileNumber;
    const HomeServices m_services;
    const HomeTimings m_timings;
    std::shared_ptr<KeyboardOutput> m_keyboard;
    std::unique_ptr<StatusMonitor> m_statusMonitor;
    std::unique_ptr<SessionDoorbell> m_doorbell;
    TextRelay::Owned m_relay;

    StatusDetail m_statusDetail = StatusDetail::ConnectFromPhone;
    bool m_isConnected = false;
    double m_typingSpeed = kDefaultTypingSpeed;
    bool m_pasting = false;
    RecentTexts m_recentTexts;

    bool m_started = false;
    bool m_checkRunning = false;
    bool m_checkQueued = false;
    // Counts changes of isConnected: a check that waited sees whether
    // anything else has spoken since it did.
    quint64 m_connectionChanges = 0;
};

// Signs the number out: "offline" on the login page in the record, and the
// saved number forgotten. Finishes without the session (copies only).
QCoro::Task<> signOut(SessionLink* session, QString mobileNumber);

}  // namespace scriva
