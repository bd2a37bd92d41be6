#pragma once

// Real programs that receive typed text on the test X display: xterm running
// `cat > file` on a raw terminal, the small Qt text window, and, for an input
// method in between, a GTK 3 text view (through GTK's input method module)
// and xterm through IBus's XIM server. Each writes what it received to a
// file; focus() gives it the keyboard focus.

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
    // GtkTextView takes its input method from GTK_IM_MODULE; XTermIbusXim
    // opens IBus's XIM server whatever XMODIFIERS says. Both need a running
    // IBus (tests/fixtures/x11/with-ibus.sh) to go through it.
    enum class Kind { XTerm, QtWindow, GtkTextView, XTermIbusXim };

    // Starts the program (at the given nice value) and waits until it is
    // ready; check ready(). textWindowProgram is the QtWindow's program.
    TypingTarget(Kind kind, const QString& textWindowProgram, int niceness = 0);
    ~TypingTarget();

    bool ready() const { return m_ready; }
    QString name() const;
    qint64 processId() const { return m_process.processId(); }
    // Sets the nice value of every thread of the running program: a target
    // that must start quickly (a GTK program) and be starved afterwards.
    bool setNiceness(int niceness);
    // Gives the window the keyboard focus (XSetInputFocus through xdotool).
    bool focus();
    // What arrived so far, decoded from UTF-8.
    QString received() const;
    // Waits until received() equals expected, or limitMs passes without
    // anything new arriving; returns received().
    QString waitFor(const QString& expected, int quietLimitMs = 3000) const;
    // Forgets what arrived so far (the GTK text view is emptied too); false
    // if the program did not confirm it.
    bool clear();

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_windowId;
    QString m_readyFile;
    bool m_ready = false;
};

}  // namespace scriva::test
