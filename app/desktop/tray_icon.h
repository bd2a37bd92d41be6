#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

namespace scriva {

// The program's icon in the desktop's tray (Windows: the notification area)
// and its menu. The menu's texts are set once; the picture, the tool tip and
// the start-at-login check mark change.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct MenuTexts {
        QString show;
        QString startAtLogin;
        QString logFolder;  // where the log is, shown greyed
        QString openLogFolder;
        QString quit;
    };

    // The platform's tray icon, or null where the program cannot have one.
    static std::unique_ptr<TrayIcon> create(const MenuTexts& texts);

    using QObject::QObject;
    ~TrayIcon() override = default;

    // Whether a tray shows the icon now. On Linux a tray (a panel) that
    // starts later, as at sign-in, still gets it.
    virtual bool trayPresent() const = 0;
    virtual void setLook(const QIcon& icon, const QString& toolTip) = 0;
    virtual void setStartAtLoginChecked(bool checked) = 0;

signals:
    // A click on the icon, or the menu's "show" entry.
    void showRequested();
    void startAtLoginToggled(bool checked);
    void openLogFolderRequested();
    void quitRequested();
};

}  // namespace scriva
