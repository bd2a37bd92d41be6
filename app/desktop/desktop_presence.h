#pragma once

#include "start_at_login.h"
#include "tray_icon.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace scriva {

// Where the session stands, as the tray shows it.
enum class SessionPresence { NotSignedIn, WaitingForPhone, Connected, TypingImpossible };

// Scriva's place on the desktop outside its window: the tray icon, whose
// picture and tool tip follow the session, and its menu (show the window,
// start at login, the log folder, quit). Where the desktop has no tray, the
// program works without one and says so once in the log (on Linux the icon
// still appears if a tray starts later).
class DesktopPresence : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> quit;  // as if the window were closed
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

    // `reason` says why typing is impossible; empty otherwise.
    void setPresence(SessionPresence presence, const QString& reason = {});
    void setStartAtLogin(bool enabled);

private:
    void showLook();

    QString m_title;
    Actions m_actions;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<StartAtLogin> m_startAtLogin;
    QString m_logFolder;
    SessionPresence m_presence = SessionPresence::NotSignedIn;
    QString m_reason;
};

}  // namespace scriva
