#pragma once

// Real programs that receive typed text on the test X display: xterm running
// `cat > file` on a raw terminal, and the small Qt text window. Each writes
// what it received to a file; focus() gives it the keyboard focus.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace scriva::test {

// Keeps every core busy (one spinning process per core, at normal priority)
// for as long as it lives, at most limitSeconds: a machine where the program
// that receives the keys gets little CPU time.
class BusyCores {
public:
    explicit BusyCores(int limitSeconds = 600);
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_spinners;
};

class TypingTarget {
public:
    enum class Kind { XTerm, QtWindow };

    // Starts the program (at the given nice value) and waits until it is
    // ready; check ready().
    TypingTarget(Kind kind, const QString& textWindowProgram, int niceness = 0);
    ~TypingTarget();

    bool ready() const { return m_ready; }
    QString name() const { return m_kind == Kind::XTerm ? QStringLiteral("xterm") : QStringLiteral("Qt window"); }
    qint64 processId() const { return m_process.processId(); }
    // Gives the window the keyboard focus (XSetInputFocus through xdotool).
    bool focus();
    // What arrived so far, decoded from UTF-8.
    QString received() const;
    // Waits until received() equals expected, or limitMs passes without
    // anything new arriving; returns received().
    QString waitFor(const QString& expected, int quietLimitMs = 3000) const;
    void clear();

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_windowId;
    bool m_ready = false;
};

}  // namespace scriva::test
