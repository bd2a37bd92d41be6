// Windows: the notification area through the Windows platform plug-in's own
// tray icon and native pop-up menu, so that the program needs no Qt Widgets.
#include "tray_icon.h"

#include <QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformmenu.h>
#include <QtGui/qpa/qplatformsystemtrayicon.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace scriva {

namespace {

class PlatformTrayIcon : public TrayIcon {
public:
    PlatformTrayIcon(std::unique_ptr<QPlatformSystemTrayIcon> icon, const MenuTexts& texts)
        : m_icon(std::move(icon)) {
        m_icon->init();
        connect(m_icon.get(), &QPlatformSystemTrayIcon::activated, this,
                [this](QPlatformSystemTrayIcon::ActivationReason reason) {
                    if (reason == QPlatformSystemTrayIcon::Trigger || reason == QPlatformSystemTrayIcon::DoubleClick) {
                        emit showRequested();
                    }
                });
        m_menu = m_icon->createMenu();  // owned by us, not by the icon
        if (!m_menu) return;
        addItem(texts.show, [this] { emit showRequested(); });
        m_startAtLogin = addItem(texts.startAtLogin, [this] {
            const bool checked = !m_startAtLoginChecked;
            emit startAtLoginToggled(checked);
        });
        m_startAtLogin->setCheckable(true);
        addSeparator();
        addItem(texts.logFolder, nullptr)->setEnabled(false);
        addItem(texts.openLogFolder, [this] { emit openLogFolderRequested(); });
        addSeparator();
        addItem(texts.quit, [this] { emit quitRequested(); });
        for (QPlatformMenuItem* item : m_items) m_menu->syncMenuItem(item);
        m_icon->updateMenu(m_menu);
    }

    ~PlatformTrayIcon() override {
        m_icon->cleanup();
        qDeleteAll(m_items);
        delete m_menu;
    }

    bool trayPresent() const override { return true; }

    void setLook(const QIcon& icon, const QString& toolTip) override {
        m_icon->updateIcon(icon);
        m_icon->updateToolTip(toolTip);
    }

    void setStartAtLoginChecked(bool checked) override {
        m_startAtLoginChecked = checked;
        if (!m_startAtLogin) return;
        m_startAtLogin->setChecked(checked);
        m_menu->syncMenuItem(m_startAtLogin);
    }

private:
    template <typename Action>
    QPlatformMenuItem* addItem(const QString& text, Action action) {
        QPlatformMenuItem* item = m_menu->createMenuItem();
        item->setText(text);
        item->setEnabled(true);
        item->setVisible(true);
        item->setTag(reinterpret_cast<quintptr>(item));
        if constexpr (!std::is_same_v<Action, std::nullptr_t>) {
            connect(item, &QPlatformMenuItem::activated, this, action);
        }
        m_menu->insertMenuItem(item, nullptr);
        m_items.push_back(item);
        return item;
    }

    void addSeparator() {
        QPlatformMenuItem* item = m_menu->createMenuItem();
        item->setIsSeparator(true);
        item->setVisible(true);
        item->setTag(reinterpret_cast<quintptr>(item));
        m_menu->insertMenuItem(item, nullptr);
        m_items.push_back(item);
    }

    std::unique_ptr<QPlatformSystemTrayIcon> m_icon;
    QPlatformMenu* m_menu = nullptr;
    QPlatformMenuItem* m_startAtLogin = nullptr;
    bool m_startAtLoginChecked = false;
    std::vector<QPlatformMenuItem*> m_items;
};

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::create(const MenuTexts& texts) {
    QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    std::unique_ptr<QPlatformSystemTrayIcon> icon(theme ? theme->createPlatformSystemTrayIcon() : nullptr);
    if (!icon || !icon->isSystemTrayAvailable()) return nullptr;
    return std::make_unique<PlatformTrayIcon>(std::move(icon), texts);
}

}  // namespace scriva
