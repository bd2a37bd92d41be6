#pragma once

// Real programs that receive typed text on the test X display: xterm running
// `cat > file` on a raw terminal, and the small Qt text window. Each writes
// what it received to a file; focus() gives it the keyboard focus.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace scriva::test {

class TypingTarget {
public:
    enum class Kind { XTerm, QtWindow };

    // Starts the program and waits until it is ready; check ready().
    TypingTarget(Kind kind, const QString& textWindowProgram);
    ~TypingTarget();

    bool ready() const { return m_ready; }
    QString name() const { return m_kind == Kind::XTerm ? QStringLiteral("xterm") : QStringLiteral("Qt window"); }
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
