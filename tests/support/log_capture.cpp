#include "log_capture.h"

namespace scriva::test {

namespace {
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) {
    g_current = this;
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    g_current = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_current) g_current->m_lines << message;
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix)) found << line;
    }
    return found;
}

bool LogCapture::anyLineContains(const QString& text) const {
    for (const QString& line : m_lines) {
        if (line.contains(text)) return true;
    }
    return false;
}

}  // namespace scriva::test
