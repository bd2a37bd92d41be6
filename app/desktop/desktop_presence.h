#pragma once

#include "start_at_login.h"
#include "tray_icon.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scriva {

// Where the session stands, as the tray shows it.
enum class SessionPresence {
    NotSignedIn,
    WaitingForPhone,
    Connected,
    TypingImpossible,
    Paused,     // the user paused typing
    TextWaits,  // the rest of a text waits for its window
};

// Scriva's place on the desktop outside its window: the tray icon, whose
// picture and tool tip follow the session, and its menu (show the window,
// start at login, the typing controls, the log folder, quit). Where the
// desktop has no tray, the program works without one and says so once in the
// log (on Linux the icon still appears if a tray starts later); the calls
// below then do nothing.
class DesktopPresence : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> quit;  // as if the window were closed
    };

    // What the menu's typing controls do; given by the screen that types
    // while it lives.
    struct TypingActions {
        std::function<void(bool)> setPaused;
        std::function<void()> typeRestHere;
        std::function<void()> discardRest;
        std::function<void(bool)> setPasting;
        std::function<void(int)> copyRecentText;  // into TypingControls::recentTexts
    };

    // `title` heads the tool tip: the application's display title.
    DesktopPresence(QString title, Actions actions, std::unique_ptr<TrayIcon> tray,
                    std::unique_ptr<StartAtLogin> startAtLogin, QString logFolder, QObject* parent = nullptr);
    ~DesktopPresence() override;

    // The platform's tray and start-at-login place, for the program at
    // `executable`.
    static std::unique_ptr<DesktopPresence> create(QString title, Actions actions, const QString& executable,
                                                   const QString& logFolder, QObject* parent = nullptr);
    static TrayIcon::MenuTexts menuTexts(const QString& logFolder);
    static QIcon picture(SessionPresence presence);

    bool hasTray() const { return m_tray != nullptr; }
    SessionPresence presence() const { return m_presence; }
    QString toolTip() const;

    // `reason` says why typing is impossible, or why the rest of a text
    // waits; empty otherwise.
    void setPresence(SessionPresence presence, const QString& reason = {});
    void setStartAtLogin(bool enabled);

    // Detached, the typing controls are greyed and choosing one does nothing.
    void attachTyping(TypingActions actions);
    void detachTyping();
    // Shown while typing is attached; detaching forgets them.
    void setTypingControls(TrayIcon::TypingControls controls);

    // A desktop notification headed by the title, where the desktop shows
    // them. The text goes to the log: a fixed text of the program, never
    // dictated text.
    void notify(const QString& text);

private:
    void showLook();
    void showTypingControls();

    QString m_title;
    Actions m_actions;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<StartAtLogin> m_startAtLogin;
    QString m_logFolder;
    SessionPresence m_presence = SessionPresence::NotSignedIn;
    QString m_reason;
    std::optional<TypingActions> m_typing;
    TrayIcon::TypingControls m_controls;
};

}  // namespace scriva
