// Linux: Qt's system tray icon, which takes a StatusNotifierItem where a
// watcher runs on the session bus and an XEmbed tray otherwise, and follows
// a tray that comes or goes later. It needs a QApplication (the Linux host
// makes one).
#include "tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace scriva {

namespace {

class WidgetsTrayIcon : public TrayIcon {
public:
    explicit WidgetsTrayIcon(const MenuTexts& texts) {
        connect(m_menu.addAction(texts.show), &QAction::triggered, this, &TrayIcon::showRequested);
        m_startAtLogin = m_menu.addAction(texts.startAtLogin);
        m_startAtLogin->setCheckable(true);
        connect(m_startAtLogin, &QAction::triggered, this, &TrayIcon::startAtLoginToggled);
        m_menu.addSeparator();
        m_menu.addAction(texts.logFolder)->setEnabled(false);
        connect(m_menu.addAction(texts.openLogFolder), &QAction::triggered, this, &TrayIcon::openLogFolderRequested);
        m_menu.addSeparator();
        connect(m_menu.addAction(texts.quit), &QAction::triggered, this, &TrayIcon::quitRequested);
        m_icon.setContextMenu(&m_menu);
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit showRequested();
        });
    }

    bool trayPresent() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void setLook(const QIcon& icon, const QString& toolTip) override {
        m_icon.setIcon(icon);
        m_icon.setToolTip(toolTip);
        m_icon.show();
    }

    void setStartAtLoginChecked(bool checked) override { m_startAtLogin->setChecked(checked); }

private:
    QMenu m_menu;
    QAction* m_startAtLogin = nullptr;
    QSystemTrayIcon m_icon;
};

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::create(const MenuTexts& texts) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<WidgetsTrayIcon>(texts);
}

}  // namespace scriva
