// Windows: the notification area through the Windows platform plug-in's own
// tray icon and native pop-up menu, so that the program needs no Qt Widgets.
#include "tray_icon.h"

#include <QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformmenu.h>
#include <QtGui/qpa/qplatformsystemtrayicon.h>
#include <QtGui/qpa/qplatformtheme.h>

#include <array>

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
        addItem(m_menu, texts.show, [this] { emit showRequested(); });
        // The native menu keeps no check state for us: a choice asks for the
        // other state than the one last set.
        m_startAtLogin = addItem(m_menu, texts.startAtLogin, [this] { emit startAtLoginToggled(!m_startAtLoginChecked); });
        m_startAtLogin->setCheckable(true);
        addSeparator();
        m_pause = addItem(m_menu, texts.pauseTyping, [this] { emit pauseToggled(!m_controls.paused); });
        m_pause->setCheckable(true);
        m_typeRestHere = addItem(m_menu, texts.typeRestHere, [this] { emit typeRestHereRequested(); });
        m_discardRest = addItem(m_menu, texts.discardRest, [this] { emit discardRestRequested(); });
        m_pasting = addItem(m_menu, texts.insertByPasting, [this] { emit pastingToggled(!m_controls.pasting); });
        m_pasting->setCheckable(true);
        m_recentItem = addItem(m_menu, texts.recentTexts, nullptr);
        addRecentMenu(texts.recentTexts);
        addSeparator();
        addItem(m_menu, texts.logFolder, nullptr)->setEnabled(false);
        addItem(m_menu, texts.openLogFolder, [this] { emit openLogFolderRequested(); });
        addSeparator();
        addItem(m_menu, texts.quit, [this] { emit quitRequested(); });
        setTypingControls({});
        for (QPlatformMenuItem* item : m_items) m_menu->syncMenuItem(item);
        m_icon->updateMenu(m_menu);
    }

    ~PlatformTrayIcon() override {
        m_icon->cleanup();
        qDeleteAll(m_recentEntries);
        delete m_recentMenu;  // detaches itself from its item first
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

    void setTypingControls(const TypingControls& controls) override {
        m_controls = controls;
        if (!m_menu) return;
        m_pause->setChecked(controls.paused);
        m_pause->setEnabled(controls.available);
        m_typeRestHere->setEnabled(controls.restWaiting);
        m_discardRest->setEnabled(controls.restWaiting);
        m_pasting->setChecked(controls.pasting);
        m_pasting->setEnabled(controls.available);
        const qsizetype shown = m_recentMenu ? qMin<qsizetype>(controls.recentTexts.size(), kMaxRecentTexts) : 0;
        for (int i = 0; m_recentMenu && i < kMaxRecentTexts; ++i) {
            QPlatformMenuItem* entry = m_recentEntries[i];
            // The text first: an entry that comes back is inserted with it.
            if (i < shown) entry->setText(menuLabel(controls.recentTexts[i]));
            entry->setVisible(i < shown);
            m_recentMenu->syncMenuItem(entry);
        }
        m_recentItem->setEnabled(controls.available && shown > 0);
        for (QPlatformMenuItem* item : {m_pause, m_typeRestHere, m_discardRest, m_pasting, m_recentItem}) {
            m_menu->syncMenuItem(item);
        }
        m_icon->updateMenu(m_menu);
    }

    bool showMessage(const QString& title, const QString& text) override {
        if (!m_icon->supportsMessages()) return false;
        m_icon->showMessage(title, text, QIcon(), QPlatformSystemTrayIcon::Information, 10000);
        return true;
    }

private:
    template <typename Action>
    QPlatformMenuItem* addItem(QPlatformMenu* menu, const QString& text, Action action) {
        QPlatformMenuItem* item = menu->createMenuItem();
        item->setText(text);
        item->setEnabled(true);
        item->setVisible(true);
        item->setTag(reinterpret_cast<quintptr>(item));
        if constexpr (!std::is_same_v<Action, std::nullptr_t>) {
            connect(item, &QPlatformMenuItem::activated, this, action);
        }
        menu->insertMenuItem(item, nullptr);
        if (menu == m_menu) m_items.push_back(item);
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

    // The recent texts' submenu, with a fixed set of entries that are
    // relabelled and hidden as the list changes. Its item must already be in
    // the menu: the plug-in turns an inserted item into a pop-up item, and a
    // submenu set before insertion would not know its parent.
    void addRecentMenu(const QString& title) {
        m_recentMenu = m_menu->createSubMenu();
        if (!m_recentMenu) return;
        m_recentMenu->setText(title);
        m_recentMenu->setEnabled(true);
        m_recentMenu->setVisible(true);
        m_recentMenu->setTag(reinterpret_cast<quintptr>(m_recentMenu));
        for (int i = 0; i < kMaxRecentTexts; ++i) {
            // Inserted while visible: the plug-in inserts an entry whatever
            // its visibility and hides it only on a later change.
            m_recentEntries[i] = addItem(m_recentMenu, QStringLiteral(" "), [this, i] { emit recentTextChosen(i); });
        }
        m_recentItem->setMenu(m_recentMenu);
    }

    std::unique_ptr<QPlatformSystemTrayIcon> m_icon;
    QPlatformMenu* m_menu = nullptr;
    QPlatformMenuItem* m_startAtLogin = nullptr;
    QPlatformMenuItem* m_pause = nullptr;
    QPlatformMenuItem* m_typeRestHere = nullptr;
    QPlatformMenuItem* m_discardRest = nullptr;
    QPlatformMenuItem* m_pasting = nullptr;
    QPlatformMenuItem* m_recentItem = nullptr;
    QPlatformMenu* m_recentMenu = nullptr;
    std::array<QPlatformMenuItem*, kMaxRecentTexts> m_recentEntries{};
    bool m_startAtLoginChecked = false;
    TypingControls m_controls;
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
