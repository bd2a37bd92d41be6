/*
 * Keeps the start-at-login setting as a desktop entry file, which is itself the only state:
 * enabling writes it anew, disabling deletes it, and the query reads it back. The program's path
 * is escaped on its way into the Exec line. Failures to write or remove are logged and returned as
 * false.
 */
#include "xdg_start_at_login.h"

#include "desktop_log.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace scriva {

XdgStartAtLogin::XdgStartAtLogin(QString autostartFolder, QString executable)
    : m_folder(std::move(autostartFolder)), m_executable(std::move(executable)) {}

QString XdgStartAtLogin::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgStartAtLogin::entryPath() const {
    return m_folder + QStringLiteral("/scriva.desktop");
}

QString XdgStartAtLogin::execValue(const QString& executable) {
    QString quoted;
    for (const QChar c : executable) {
        // Inside a quoted argument these four take a backslash...
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // ...then the value's own escapes: a backslash is written twice, and a
    // percent sign would start a field code.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // Doubling comes after the loop so that the backslashes added there are doubled too: /a$b
    // becomes "/a\\$b" with its quotes, and a single backslash in the path ends up as four. A %
    // becomes %%.
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// A missing or unreadable file counts as off; a file without either switch-off line counts as on.
bool XdgStartAtLogin::enabled() const {
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // Switched off by the desktop's own settings, without removing the entry.
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

bool XdgStartAtLogin::setEnabled(bool enabled) {
    if (!enabled) {
        QFile entry(entryPath());
        // An entry that is already gone counts as removed.
        if (!entry.exists() || entry.remove()) return true;
        qCWarning(lcDesktop).noquote() << "The autostart entry" << entryPath() << "cannot be removed:"
                                       << entry.errorString();
        return false;
    }
    // A line break in the path would end the Exec line early and turn the remainder into a line of
    // its own, so such a path is refused. An existing folder is fine for mkpath.
    if (m_executable.contains(u'\n') || m_executable.contains(u'\r') || !QDir().mkpath(m_folder)) {
        qCWarning(lcDesktop).noquote() << "No autostart entry can be written in" << m_folder;
        return false;
    }
    // The text goes to a temporary file that replaces the entry only on commit, so a failed write
    // leaves the previous entry whole.
    QSaveFile entry(entryPath());
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcDesktop).noquote() << "The autostart entry" << entryPath() << "cannot be written:"
                                       << entry.errorString();
        return false;
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Scriva\n"
                             "Comment=Types what you dictate on your phone\n"
                             "Exec=%1\n"
                             "Icon=scriva\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(m_executable));
    entry.write(text.toUtf8());
    // An error during the write above also surfaces here, as commit then fails.
    if (entry.commit()) return true;
    qCWarning(lcDesktop).noquote() << "The autostart entry" << entryPath() << "cannot be written:"
                                   << entry.errorString();
    return false;
}

#ifndef Q_OS_WIN
// Windows builds take the factory from the Run key version; a second definition would clash at
// link time.
std::unique_ptr<StartAtLogin> StartAtLogin::create(const QString& executable) {
    return std::make_unique<XdgStartAtLogin>(XdgStartAtLogin::defaultFolder(), executable);
}
#endif

}  // namespace scriva
