#include "desktop_presence.h"

#include "desktop_log.h"

#include <QDesktopServices>
#include <QDir>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace scriva {

namespace {

// As the user would type it: ~/... on Linux, the full path with
// backslashes on Windows.
QString shownPath(const QString& path) {
#ifndef Q_OS_WIN
    const QString home = QDir::homePath();
    if (path.startsWith(home + u'/')) return u'~' + path.mid(home.size());
#endif
    return QDir::toNativeSeparators(path);
}

}  // namespace

DesktopPresence::DesktopPresence(QString title, Actions actions, std::unique_ptr<TrayIcon> tray,
                                 std::unique_ptr<StartAtLogin> startAtLogin, QString logFolder, QObject* parent)
    : QObject(parent),
      m_title(std::move(title)),
      m_actions(std::move(actions)),
      m_tray(std::move(tray)),
      m_startAtLogin(std::move(startAtLogin)),
      m_logFolder(std::move(logFolder)) {
    if (!m_tray || !m_tray->trayPresent()) {
        qCInfo(lcDesktop) << "No system tray on this desktop: Scriva runs without a tray icon";
    }
    if (!m_tray) return;
    connect(m_tray.get(), &TrayIcon::showRequested, this, [this] {
        if (m_actions.showWindow) m_actions.showWindow();
    });
    connect(m_tray.get(), &TrayIcon::quitRequested, this, [this] {
        if (m_actions.quit) m_actions.quit();
    });
    connect(m_tray.get(), &TrayIcon::startAtLoginToggled, this, &DesktopPresence::setStartAtLogin);
    connect(m_tray.get(), &TrayIcon::openLogFolderRequested, this, [this] {
        QDir().mkpath(m_logFolder);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_logFolder))) {
            qCWarning(lcDesktop) << "The log folder could not be opened";
        }
    });
    m_tray->setStartAtLoginChecked(m_startAtLogin && m_startAtLogin->enabled());
    showLook();
}

DesktopPresence::~DesktopPresence() = default;

std::unique_ptr<DesktopPresence> DesktopPresence::create(QString title, Actions actions, const QString& executable,
                                                         const QString& logFolder, QObject* parent) {
    return std::make_unique<DesktopPresence>(std::move(title), std::move(actions), TrayIcon::create(menuTexts(logFolder)),
                                             StartAtLogin::create(executable), logFolder, parent);
}

TrayIcon::MenuTexts DesktopPresence::menuTexts(const QString& logFolder) {
    return {tr("Show Scriva"), tr("Start at login"), tr("Log: %1").arg(shownPath(logFolder)),
            tr("Open log folder"), tr("Quit")};
}

QString DesktopPresence::toolTip() const {
    const QString& title = m_title;
    switch (m_presence) {
    case SessionPresence::NotSignedIn: return title + u'\n' + tr("Not signed in");
    case SessionPresence::WaitingForPhone: return title + u'\n' + tr("Waiting for the phone");
    case SessionPresence::Connected: return title + u'\n' + tr("Connected: dictation is typed where the keyboard focus is");
    case SessionPresence::TypingImpossible:
        return title + u'\n' +
               (m_reason.isEmpty() ? tr("Typing is impossible") : tr("Typing is impossible: %1").arg(m_reason));
    }
    return title;
}

QIcon DesktopPresence::picture(SessionPresence presence) {
    // The logo with a dot in the state's colour in its lower right corner.
    QColor dot;
    switch (presence) {
    case SessionPresence::NotSignedIn: dot = QColor(0x9E, 0x9E, 0x9E); break;
    case SessionPresence::WaitingForPhone: dot = QColor(0xF9, 0xA8, 0x25); break;
    case SessionPresence::Connected: dot = QColor(0x43, 0xA0, 0x47); break;
    case SessionPresence::TypingImpossible: dot = QColor(0xC6, 0x28, 0x28); break;
    }
    const QPixmap logo(QStringLiteral(":/assets/logo.png"));
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!logo.isNull()) painter.drawPixmap(pixmap.rect(), logo);
        const qreal diameter = size * 0.5;
        const QRectF circle(size - diameter, size - diameter, diameter, diameter);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 16.0)));
        painter.setBrush(dot);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        icon.addPixmap(pixmap);
    }
    return icon;
}

void DesktopPresence::setPresence(SessionPresence presence, const QString& reason) {
    if (presence == m_presence && reason == m_reason) return;
    m_presence = presence;
    m_reason = reason;
    qCInfo(lcDesktop).noquote() << "Tray:" << toolTip().section(u'\n', 1);
    showLook();
}

void DesktopPresence::setStartAtLogin(bool enabled) {
    if (m_startAtLogin && m_startAtLogin->setEnabled(enabled)) {
        qCInfo(lcDesktop) << (enabled ? "Start at login switched on" : "Start at login switched off");
    }
    // The check mark shows what the desktop will do, whatever was asked.
    if (m_tray) m_tray->setStartAtLoginChecked(m_startAtLogin && m_startAtLogin->enabled());
}

void DesktopPresence::showLook() {
    if (m_tray) m_tray->setLook(picture(m_presence), toolTip());
}

}  // namespace scriva
