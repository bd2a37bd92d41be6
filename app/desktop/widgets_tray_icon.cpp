// Linux: Qt's system tray icon, which takes a StatusNotifierItem where a
// watcher runs on the session bus and an XEmbed tray otherwise, and follows
// a tray that comes or goes later. It needs a QApplication (the Linux host
// makes one).
#include "tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <array>

namespace scriva {

namespace {

class WidgetsTrayIcon : public TrayIcon {
public:
    explicit WidgetsTrayIcon(const MenuTexts& texts) {
        connect(m_menu.addAction(texts.show), &QAction::triggered, this, &TrayIcon::showRequested);
        m_startAtLogin = addCheckItem(texts.startAtLogin, &TrayIcon::startAtLoginToggled);
        m_menu.addSeparator();
        m_pause = addCheckItem(texts.pauseTyping, &TrayIcon::pauseToggled);
        m_typeRestHere = m_menu.addAction(texts.typeRestHere);
        connect(m_typeRestHere, &QAction::triggered, this, &TrayIcon::typeRestHereRequested);
        m_discardRest = m_menu.addAction(texts.discardRest);
        connect(m_discardRest, &QAction::triggered, this, &TrayIcon::discardRestRequested);
        m_pasting = addCheckItem(texts.insertByPasting, &TrayIcon::pastingToggled);
        m_recent.setTitle(texts.recentTexts);
        m_recentItem = m_menu.addMenu(&m_recent);
        // A fixed set of entries, relabelled and hidden as the list changes:
        // one chosen is never deleted while its own signal runs.
        for (int i = 0; i < kMaxRecentTexts; ++i) {
            QAction* entry = m_recent.addAction(QString());
            connect(entry, &QAction::triggered, this, [this, i] { emit recentTextChosen(i); });
            m_recentEntries[i] = entry;
        }
        m_menu.addSeparator();
        m_menu.addAction(texts.logFolder)->setEnabled(false);
        connect(m_menu.addAction(texts.openLogFolder), &QAction::triggered, this, &TrayIcon::openLogFolderRequested);
        m_menu.addSeparator();
        connect(m_menu.addAction(texts.quit), &QAction::triggered, this, &TrayIcon::quitRequested);
        setTypingControls({});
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

    void setTypingControls(const TypingControls& controls) override {
        m_pause->setChecked(controls.paused);
        m_pause->setEnabled(controls.available);
        m_typeRestHere->setEnabled(controls.restWaiting);
        m_discardRest->setEnabled(controls.restWaiting);
        m_pasting->setChecked(controls.pasting);
        m_pasting->setEnabled(controls.available);
        const qsizetype shown = qMin<qsizetype>(controls.recentTexts.size(), kMaxRecentTexts);
        for (int i = 0; i < kMaxRecentTexts; ++i) {
            m_recentEntries[i]->setText(i < shown ? menuLabel(controls.recentTexts[i]) : QString());
            m_recentEntries[i]->setVisible(i < shown);
        }
        m_recentItem->setEnabled(controls.available && shown > 0);
    }

    bool showMessage(const QString& title, const QString& text) override {
        if (!QSystemTrayIcon::supportsMessages() || !trayPresent() || !m_icon.isVisible()) return false;
        m_icon.showMessage(title, text, QSystemTrayIcon::Information);
        return true;
    }

private:
    // QAction flips its own mark when chosen; it is put back so that the
    // mark changes only when the owner confirms, as on Windows.
    QAction* addCheckItem(const QString& text, void (TrayIcon::*toggled)(bool)) {
        QAction* item = m_menu.addAction(text);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item, toggled](bool checked) {
            item->setChecked(!checked);
            emit (this->*toggled)(checked);
        });
        return item;
    }

    QMenu m_menu;
    QMenu m_recent;
    QAction* m_startAtLogin = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_typeRestHere = nullptr;
    QAction* m_discardRest = nullptr;
    QAction* m_pasting = nullptr;
    QAction* m_recentItem = nullptr;
    std::array<QAction*, kMaxRecentTexts> m_recentEntries{};
    QSystemTrayIcon m_icon;
};

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::create(const MenuTexts& texts) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<WidgetsTrayIcon>(texts);
}

}  // namespace scriva
