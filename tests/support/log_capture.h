#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace scriva::test {

// Collects every Qt log line written while it lives (one at a time).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return m_lines; }
    // Lines that start with prefix.
    QStringList linesStartingWith(const QString& prefix) const;
    // True when some line contains text anywhere.
    bool anyLineContains(const QString& text) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString&);
    QStringList m_lines;
    QtMessageHandler m_previous;
};

}  // namespace scriva::test
