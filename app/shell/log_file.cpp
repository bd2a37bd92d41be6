/*
 * Copies the process's Qt messages, except debug ones, into a log file of limited size with
 * numbered older copies. LogFile::install opens the file and then makes writeMessage the Qt
 * message handler. From then on a message is formatted, appended under the mutex and handed to the
 * handler that was there before. The functions share one LogState, which is never destroyed.
 */
#include "log_file.h"

#include "app_identity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

namespace scriva {

namespace {

struct LogState {
    std::mutex mutex;
    QFile file;
    QString folder;
    qint64 maxBytes = 0;
    int files = 0;
    QtMessageHandler previous = nullptr;
};

LogState& state() {
    static LogState* s = new LogState;  // alive for messages written during exit
    return *s;
}

QString numbered(const QString& folder, int n) {
    return QDir(folder).filePath(n == 0 ? QStringLiteral("scriva.log") : QStringLiteral("scriva.%1.log").arg(n));
}

// scriva.log becomes scriva.1.log, and so on; the oldest goes.
void rotate(LogState& s) {
    s.file.close();
    // With three files, scriva.2.log is removed, scriva.1.log becomes scriva.2.log, then
    // scriva.log becomes scriva.1.log. The order matters: QFile::rename does not overwrite an
    // existing file.
    QFile::remove(numbered(s.folder, s.files - 1));
    for (int n = s.files - 2; n >= 0; --n) QFile::rename(numbered(s.folder, n), numbered(s.folder, n + 1));
    s.file.open(QIODevice::WriteOnly | QIODevice::Append);
}

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogState& s = state();
    if (type != QtDebugMsg) {
        const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                                levelName(type) + ' ' + (context.category ? context.category : "default") +
                                ": " + message.toUtf8() + '\n';
        std::lock_guard lock(s.mutex);
        if (s.file.isOpen()) {
            // The limit is checked before writing. A line longer than maxBytes still goes whole
            // into an empty file, where rotating would gain nothing.
            if (s.file.size() > 0 && s.file.size() + line.size() > s.maxBytes) rotate(s);
            s.file.write(line);
            // Flushed for each line, so that the last message before a crash or a fatal abort is
            // not left in the buffer.
            s.file.flush();
        }
    }
    // Called after the lock is released, and for debug messages too.
    if (s.previous) s.previous(type, context, message);
}

}  // namespace

QString LogFile::folder() {
#if defined(_WIN32)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);  // %LOCALAPPDATA%
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable gives an empty string, which is not absolute, so it takes the default just
    // as a relative path does.
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
#endif
    return QStringLiteral("%1/%2/%3/logs").arg(base, QLatin1String(kOrganisationName), QLatin1String(kApplicationName));
}

bool LogFile::install(const QString& folder, qint64 maxBytes, int files) {
    LogState& s = state();
    {
        std::lock_guard lock(s.mutex);
        // A repeated call succeeds but keeps the folder and limits of the first.
        if (s.file.isOpen()) return true;
        if (!QDir().mkpath(folder)) return false;
        s.folder = folder;
        s.maxBytes = maxBytes;
        s.files = std::max(files, 1);
        s.file.setFileName(numbered(folder, 0));
        if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    }
    s.previous = qInstallMessageHandler(writeMessage);
    return true;
}

QString LogFile::path() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.file.isOpen() ? s.file.fileName() : QString();
}

}  // namespace scriva
