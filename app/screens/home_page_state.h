#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

#include "home_session.h"
#include "main_window.h"
#include "screen_state.h"

namespace scriva {

// The home screen's view model: the fields it shows and what its controls do,
// over the session (HomeSession) it starts when the screen is activated and
// ends when the screen is deactivated. The session speaks in states; this
// puts them into words. Its own are the window's part: the pulse of the
// connection indicator, which stops while nobody sees it, minimising once
// the phone connects, and a close request, answered once "offline" is
// written. It makes no request of its own.
//
// The detail box and the box below it come from one decision: whatever holds
// texts back (typing unavailable first, then a pause or a text that waits)
// takes the detail's place, so that the detail never says "Ready to type..."
// while the box below says nothing can be typed.
//
// Every change of the session's fields emits screenUpdated() once.
class HomePageState : public scriva::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen navigator")
    Q_PROPERTY(QString mobileNumber READ mobileNumber CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY screenUpdated)
    Q_PROPERTY(QString detailText READ detailText NOTIFY screenUpdated)
    Q_PROPERTY(bool detailIsNotice READ detailIsNotice NOTIFY screenUpdated)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY screenUpdated)
    Q_PROPERTY(double typingSpeed READ typingSpeed NOTIFY screenUpdated)
    Q_PROPERTY(double speedSliderFrom READ speedSliderFrom CONSTANT)
    Q_PROPERTY(double speedSliderTo READ speedSliderTo CONSTANT)
    Q_PROPERTY(double speedSliderValue READ speedSliderValue NOTIFY screenUpdated)
    Q_PROPERTY(double blinkValue READ blinkValue NOTIFY blinkValueChanged)
    Q_PROPERTY(QString typingUnavailableTitle READ typingUnavailableTitle NOTIFY screenUpdated)
    Q_PROPERTY(QString typingUnavailableText READ typingUnavailableText NOTIFY screenUpdated)
    Q_PROPERTY(bool typingPaused READ typingPaused NOTIFY screenUpdated)
    Q_PROPERTY(bool pasting READ pasting NOTIFY screenUpdated)
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)

public:
    HomePageState(QString mobileNumber, HomeServices services, MainWindow* window, HomeTimings timings = {},
                  QObject* parent = nullptr);
    ~HomePageState() override;

    // The words for a session's states, as the screen and the tray say them.
    static QString statusWords(Connection connection);
    static QString detailWords(StatusDetail detail);
    static QString blockWords(TypingBlock block);
    static QString unavailableTitle(const TypingUnavailable& reason);
    static QString unavailableText(const TypingUnavailable& reason);

    QString mobileNumber() const { return m_mobileNumber; }
    const HomeFields& fields() const { return m_fields; }
    QString statusText() const { return statusWords(m_fields.connection); }
    // The status detail, and why a dictated text waits (empty while none does).
    QString statusDetail() const { return detailWords(m_fields.statusDetail); }
    QString typingBlockedNotice() const;
    // What the detail box says: what holds texts back, in the notice's
    // colours, or else the status detail.
    QString detailText() const;
    bool detailIsNotice() const { return holdNotice().has_value(); }
    bool isConnected() const { return m_fields.isConnected(); }
    double typingSpeed() const { return m_fields.typingSpeed; }
    // The box that says why nothing can be typed here; empty while typing works.
    QString typingUnavailableTitle() const;
    QString typingUnavailableText() const;
    bool typingPaused() const { return m_fields.typingPaused; }
    bool pasting() const { return m_fields.pasting; }
    bool restWaiting() const { return m_fields.restWaiting; }
    // The slider runs from slow (left) to fast (right); the speed is the
    // pause between characters, so the slider shows it mirrored.
    static constexpr double speedSliderFrom() { return 5; }
    static constexpr double speedSliderTo() { return 40; }
    double speedSliderValue() const { return speedSliderFrom() + speedSliderTo() - typingSpeed(); }
    double blinkValue() const;
    bool windowShown() const { return m_windowShown; }
    void setWindowShown(bool shown);

    // The session while the screen is shown; null before and after.
    HomeSession* session() const { return m_session.get(); }
    // The last texts taken while the screen is shown.
    QStringList recentTextLabels() const;
    std::optional<QString> recentText(int index) const;

    // The session starts once the screen is on display and ends when it goes.
    void activate() override;
    void deactivate() override;

    Q_INVOKABLE void setTypingSpeedFromSlider(double sliderValue);
    Q_INVOKABLE void saveTypingSpeedFromSlider(double sliderValue);
    Q_INVOKABLE void startLogout();
    void setTypingPaused(bool paused);
    void setPasting(bool pasting);
    void typeRestHere();
    void discardRest();

    // What the screen shows, as a session would give it; for drawing tests.
    void showFields(const HomeFields& fields);
    void setBlinkPhase(std::chrono::milliseconds phase);

signals:
    void screenUpdated();
    void blinkValueChanged();
    void windowShownChanged();
    // Logout is done: the login screen replaces this one, with the number.
    void loginScreenRequested(const QString& mobileNumber);

private:
    // What holds texts back, in words, when anything does.
    std::optional<QString> holdNotice() const;
    QCoro::Task<> logout();
    void minimiseIfStillConnected();
    void holdPulse();

    const QString m_mobileNumber;
    const HomeServices m_services;
    MainWindow* const m_window;
    const HomeTimings m_timings;
    std::unique_ptr<HomeSession> m_session;
    HomeFields m_fields;

    QTimer m_blinkStepper;  // runs while the pulse moves
    std::chrono::milliseconds m_blinkPhase{0};  // within one period of twice blinkHalfPeriod
    bool m_windowShown = true;
    QMetaObject::Connection m_closeListener;
};

}  // namespace scriva
