/*
 * Keeps the tray icon in step with the session and passes the user's menu choices on to the
 * application. State flows one way: the setters store what they are given, then showLook or
 * showTypingControls pushes it to the tray. Choices flow back as tray signals, which the
 * constructor connects to the callbacks in m_actions and m_typing. The typing callbacks come and
 * go with attachTyping and detachTyping, while the tray itself stays. Tray and start at login may
 * both be null, so each use checks for that.
 */
#include "desktop_presence.h"

#include "brand_colours.h"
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
    // The slash in the test keeps /home/abc from passing as a folder inside /home/ab. The cut
    // leaves that slash in place: /home/ab/logs becomes ~/logs.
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
    // Only a missing tray object ends the setup here. One that merely reports no tray present is
    // still connected and kept up to date.
    if (!m_tray) return;
    connect(m_tray.get(), &TrayIcon::showRequested, this, [this] {
        if (m_actions.showWindow) m_actions.showWindow();
    });
    connect(m_tray.get(), &TrayIcon::quitRequested, this, [this] {
        if (m_actions.quit) m_actions.quit();
    });
    connect(m_tray.get(), &TrayIcon::startAtLoginToggled, this, &DesktopPresence::setStartAtLogin);
    connect(m_tray.get(), &TrayIcon::openLogFolderRequested, this, [this] {
        // The folder may not exist yet, and there would then be nothing to open.
        QDir().mkpath(m_logFolder);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_logFolder))) {
            qCWarning(lcDesktop) << "The log folder could not be opened";
        }
    });
    // This handler and the typing ones below read m_typing when the signal arrives, not when it is
    // connected. Actions attached later therefore work, and a click after detachTyping does
    // nothing. Each callback may also be left empty.
    connect(m_tray.get(), &TrayIcon::pauseToggled, this, [this](bool paused) {
        if (m_typing && m_typing->setPaused) m_typing->setPaused(paused);
    });
    connect(m_tray.get(), &TrayIcon::typeRestHereRequested, this, [this] {
        if (m_typing && m_typing->typeRestHere) m_typing->typeRestHere();
    });
    connect(m_tray.get(), &TrayIcon::discardRestRequested, this, [this] {
        if (m_typing && m_typing->discardRest) m_typing->discardRest();
    });
    connect(m_tray.get(), &TrayIcon::pastingToggled, this, [this](bool pasting) {
        if (m_typing && m_typing->setPasting) m_typing->setPasting(pasting);
    });
    connect(m_tray.get(), &TrayIcon::recentTextChosen, this, [this](int index) {
        // An entry chosen from a menu opened before the list changed may
        // point past its end.
        if (index < 0 || index >= m_controls.recentTexts.size()) return;
        if (m_typing && m_typing->copyRecentText) m_typing->copyRecentText(index);
    });
    // Give the tray its first state; the setters below send later changes only.
    m_tray->setStartAtLoginChecked(m_startAtLogin && m_startAtLogin->enabled());
    showLook();
    showTypingControls();
}

DesktopPresence::~DesktopPresence() = default;

std::unique_ptr<DesktopPresence> DesktopPresence::create(QString title, Actions actions, const QString& executable,
                                                         const QString& logFolder, QObject* parent) {
    // The folder goes in twice: shortened for the menu's text, and in full for opening it.
    return std::make_unique<DesktopPresence>(std::move(title), std::move(actions), TrayIcon::create(menuTexts(logFolder)),
                                             StartAtLogin::create(executable), logFolder, parent);
}

TrayIcon::MenuTexts DesktopPresence::menuTexts(const QString& logFolder) {
    TrayIcon::MenuTexts texts;
    texts.show = tr("Show Scriva");
    texts.startAtLogin = tr("Start at login");
    texts.logFolder = tr("Log: %1").arg(shownPath(logFolder));
    texts.openLogFolder = tr("Open log folder");
    texts.quit = tr("Quit");
    texts.pauseTyping = tr("Pause typing");
    texts.typeRestHere = tr("Type the rest here");
    texts.discardRest = tr("Discard the rest");
    texts.insertByPasting = tr("Insert texts by pasting");
    texts.recentTexts = tr("Recent texts");
    return texts;
}

// The title on the first line and the state on the second. setPresence logs what follows the first
// line break, so the title must not contain one. A reason is added to the text for
// TypingImpossible, but replaces it for TextWaits.
QString DesktopPresence::toolTip() const {
    const QString& title = m_title;
    switch (m_presence) {
    case SessionPresence::NotSignedIn: return title + u'\n' + tr("Not signed in");
    case SessionPresence::WaitingForPhone: return title + u'\n' + tr("Waiting for the phone");
    case SessionPresence::Connected: return title + u'\n' + tr("Connected: dictation is typed where the keyboard focus is");
    case SessionPresence::TypingImpossible:
        return title + u'\n' +
               (m_reason.isEmpty() ? tr("Typing is impossible") : tr("Typing is impossible: %1").arg(m_reason));
    case SessionPresence::Paused: return title + u'\n' + tr("Typing is paused. Resume it from the tray menu.");
    case SessionPresence::TextWaits:
        return title + u'\n' + (m_reason.isEmpty() ? tr("The rest of a text waits for its window") : m_reason);
    }
    return title;
}

QIcon DesktopPresence::picture(SessionPresence presence) {
    // The logo with a dot in the state's colour in its lower right corner:
    // grey, amber, green, red, blue-grey (with two white pause bars) and
    // deep orange, told apart at a glance and by the tray tests' pixels.
    QColor dot;
    switch (presence) {
    case SessionPresence::NotSignedIn: dot = QColor::fromRgb(brand::grey); break;
    case SessionPresence::WaitingForPhone: dot = QColor::fromRgb(brand::amber); break;
    case SessionPresence::Connected: dot = QColor::fromRgb(brand::connected); break;
    case SessionPresence::TypingImpossible: dot = QColor(0xC6, 0x28, 0x28); break;
    case SessionPresence::Paused: dot = QColor(0x54, 0x6E, 0x7A); break;
    case SessionPresence::TextWaits: dot = QColor(0xEF, 0x6C, 0x00); break;
    }
    const QPixmap logo(QStringLiteral(":/assets/logo.png"));
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Without the logo the dot is still drawn, so the state stays visible.
        if (!logo.isNull()) painter.drawPixmap(pixmap.rect(), logo);
        // The dot fills the lower right quarter: at 32 px it is 16 wide and starts at (16, 16),
        // with a white outline 2 px wide.
        const qreal diameter = size * 0.5;
        const QRectF circle(size - diameter, size - diameter, diameter, diameter);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 16.0)));
        painter.setBrush(dot);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (presence == SessionPresence::Paused) {
            // Two bars a bar's width apart, each a sixth of the dot wide and
            // half of it high, at least a pixel wide so that they survive at
            // 16 px.
            const qreal width = qMax(1.0, diameter / 6);
            // At 48 px the dot is 24 wide around (36, 36), so the bars are 4 wide and 12 high,
            // running from x = 30 to 34 and from 38 to 42.
            const qreal height = diameter / 2;
            const QPointF centre = circle.center();
            const qreal top = centre.y() - height / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(centre.x() - width * 1.5, top, width, height));
            painter.drawRect(QRectF(centre.x() + width * 0.5, top, width, height));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

void DesktopPresence::setPresence(SessionPresence presence, const QString& reason) {
    // The reason counts as well, since it can change the tooltip while the state stays the same. A
    // repeated call neither logs nor redraws.
    if (presence == m_presence && reason == m_reason) return;
    m_presence = presence;
    m_reason = reason;
    // toolTip reads the members, so they must be set before this line.
    qCInfo(lcDesktop).noquote() << "Tray:" << toolTip().section(u'\n', 1);
    showLook();
}

// Also runs when the user toggles the tray's entry. If the change fails, nothing is logged here
// and the check mark goes back to the actual setting.
void DesktopPresence::setStartAtLogin(bool enabled) {
    if (m_startAtLogin && m_startAtLogin->setEnabled(enabled)) {
        qCInfo(lcDesktop) << (enabled ? "Start at login switched on" : "Start at login switched off");
    }
    // The check mark shows what the desktop will do, whatever was asked.
    if (m_tray) m_tray->setStartAtLoginChecked(m_startAtLogin && m_startAtLogin->enabled());
}

// Replaces any earlier actions, and shows controls that were set before there were any.
void DesktopPresence::attachTyping(TypingActions actions) {
    m_typing = std::move(actions);
    showTypingControls();
}

void DesktopPresence::detachTyping() {
    m_typing.reset();
    // Cleared too, so that the next attachTyping does not bring back old recent texts or states.
    m_controls = {};
    showTypingControls();
}

void DesktopPresence::setTypingControls(TrayIcon::TypingControls controls) {
    if (controls == m_controls) return;  // the home screen repeats them on every update
    // Stored even while no typing is attached; recentTextChosen checks its index against this
    // list.
    m_controls = std::move(controls);
    showTypingControls();
}

void DesktopPresence::notify(const QString& text) {
    // The text reaches the log either way, so a message is not lost on a desktop without
    // notifications.
    if (m_tray && m_tray->showMessage(m_title, text)) {
        qCInfo(lcDesktop).noquote() << "Notification shown:" << text;
    } else {
        qCInfo(lcDesktop).noquote() << "No notification on this desktop:" << text;
    }
}

void DesktopPresence::showLook() {
    if (m_tray) m_tray->setLook(picture(m_presence), toolTip());
}

void DesktopPresence::showTypingControls() {
    // With no typing attached the tray gets empty controls, whatever m_controls holds, as its
    // entries would have nothing to act on.
    if (m_tray) m_tray->setTypingControls(m_typing ? m_controls : TrayIcon::TypingControls{});
}

}  // namespace scriva
