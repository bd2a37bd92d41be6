#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace scriva {

// The program's icon in the desktop's tray (Windows: the notification area)
// and its menu. The menu's texts are set once; the picture, the tool tip,
// the check marks and the typing controls change.
//
// A check item's mark shows only what its setter last said: choosing it asks
// for the other state through its signal, and the mark follows once the
// owner confirms (Windows' native menu keeps no check state of its own).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct MenuTexts {
        QString show;
        QString startAtLogin;
        QString logFolder;  // where the log is, shown greyed
        QString openLogFolder;
        QString quit;
        QString pauseTyping;
        QString typeRestHere;
        QString discardRest;
        QString insertByPasting;
        QString recentTexts;  // the submenu
    };

    // The typing controls, applied as a whole.
    struct TypingControls {
        bool available = false;    // signed in: pause, pasting and recent texts are enabled
        bool paused = false;
        bool restWaiting = false;  // the rest of a text waits for its window
        bool pasting = false;      // texts are inserted through the clipboard
        QStringList recentTexts;   // labels, newest first, shown as given; at most five

        bool operator==(const TypingControls&) const = default;
    };
    static constexpr int kMaxRecentTexts = 5;

    // A label as a menu shows it: '&' would otherwise mark a mnemonic, in Qt's
    // menus and in Win32's alike.
    static QString menuLabel(QString label) { return label.replace(u'&', QStringLiteral("&&")); }

    // The platform's tray icon, or null where the program cannot have one.
    static std::unique_ptr<TrayIcon> create(const MenuTexts& texts);

    using QObject::QObject;
    ~TrayIcon() override = default;

    // Whether a tray shows the icon now. On Linux a tray (a panel) that
    // starts later, as at sign-in, still gets it.
    virtual bool trayPresent() const = 0;
    virtual void setLook(const QIcon& icon, const QString& toolTip) = 0;
    virtual void setStartAtLoginChecked(bool checked) = 0;
    virtual void setTypingControls(const TypingControls& controls) = 0;
    // A desktop notification from the icon; false where the desktop shows
    // none (or no tray holds the icon).
    virtual bool showMessage(const QString& title, const QString& text) = 0;

signals:
    // A click on the icon, or the menu's "show" entry.
    void showRequested();
    void startAtLoginToggled(bool checked);
    void openLogFolderRequested();
    void quitRequested();
    void pauseToggled(bool paused);
    void typeRestHereRequested();
    void discardRestRequested();
    void pastingToggled(bool pasting);
    void recentTextChosen(int index);  // into TypingControls::recentTexts
};

}  // namespace scriva
