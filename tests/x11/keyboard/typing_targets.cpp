/*
 * Runs a program that takes typed text as a child process and reads back what reached it through a
 * file in a temporary directory. The constructor starts the program, waits for its ready file and
 * looks up its window; only when all three succeed does the target count as ready, and focus()
 * depends on the window id found there. A test then types, polls the file with waitFor() and
 * empties it with clear() before the next text. BusyCores is separate: it holds one shell process
 * per core for as long as it lives.
 */
#include "typing_targets.h"

#include "run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

#include <sys/resource.h>

namespace scriva::test {

namespace {

// A file that cannot be opened reads the same as an empty one.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The exit code is not looked at: callers judge by the output, which is empty if xdotool could not
// run. Trimming drops the final newline, so that ids can be compared as strings.
QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

BusyCores::BusyCores(int limitSeconds) {
    for (int core = 0; core < QThread::idealThreadCount(); ++core) {
        auto spinner = std::make_unique<QProcess>();
        // Bounded by itself too, should this process die without cleaning up.
        spinner->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("end=$((SECONDS + %1)); "
                                                                                    "while [ $SECONDS -lt $end ]; do :; done")
                                                                         .arg(limitSeconds)});
        spinner->waitForStarted(5000);
        m_spinners.push_back(std::move(spinner));
    }
}

BusyCores::~BusyCores() {
    // Waiting after the kill reaps the child before its QProcess is destroyed.
    for (auto& spinner : m_spinners) {
        spinner->kill();
        spinner->waitForFinished(3000);
    }
}

// m_readyFile is built from m_dir, so the class must declare m_dir first. The nice command
// replaces itself with the program it starts, so m_process.processId() is the target's own id,
// which the window search, setNiceness() and clear() rely on.
TypingTarget::TypingTarget(Kind kind, const QString& textWindowProgram, int niceness)
    : m_kind(kind), m_readyFile(m_dir.filePath(QStringLiteral("ready"))) {
    const QString output = m_dir.filePath(QStringLiteral("received"));
    const QString& readyFile = m_readyFile;
    const QStringList nice{QStringLiteral("-n"), QString::number(niceness)};
    if (kind == Kind::XTerm || kind == Kind::XTermIbusXim) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        // A raw terminal hands every byte to cat at once: no line editing, no
        // line length limit, no signals.
        const QString script = QStringLiteral("stty raw -echo && : > '%1' && touch '%2' && exec cat >> '%1'")
                                   .arg(output, readyFile);
        QStringList xterm{QStringLiteral("xterm"), QStringLiteral("-u8")};
        // The inputMethod resource names the XIM server as XMODIFIERS' @im=
        // does: xterm's keys go to IBus and come back as the engine made them.
        if (kind == Kind::XTermIbusXim) xterm << QStringLiteral("-xrm") << QStringLiteral("XTerm*inputMethod: ibus");
        // xterm takes everything after -e as the command to run, so its own options have to come
        // before it.
        xterm << QStringLiteral("-geometry") << QStringLiteral("120x20+0+0") << QStringLiteral("-e")
              << QStringLiteral("sh") << QStringLiteral("-c") << script;
        m_process.start(QStringLiteral("nice"), nice + xterm);
    } else if (kind == Kind::GtkTextView) {
        m_process.start(QStringLiteral("nice"),
                        nice + QStringList{QStringLiteral(SCRIVA_GTK_TEXT_VIEW), output, readyFile});
    } else {
        m_process.start(QStringLiteral("nice"), nice + QStringList{textWindowProgram, output, readyFile});
    }
    if (!m_process.waitForStarted(10000)) return;
    // For xterm the shell creates this file only after switching the terminal to raw mode and
    // creating the output file, so keys sent from now on are neither echoed nor edited.
    const bool started = spinUntil([&] { return QFileInfo::exists(readyFile); });
    if (!started) return;
    // With --sync the search waits for a visible window to turn up, though xdotool() stops waiting
    // after 10 seconds. Several matches come one id per line and the first is taken:
    // "4194311\n4194320" gives "4194311".
    m_windowId = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(m_process.processId())})
                    .section(u'\n', 0, 0);
    m_ready = !m_windowId.isEmpty();
}

TypingTarget::~TypingTarget() {
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString TypingTarget::name() const {
    switch (m_kind) {
    case Kind::XTerm: return QStringLiteral("xterm");
    case Kind::QtWindow: return QStringLiteral("Qt window");
    case Kind::GtkTextView: return QStringLiteral("GTK text view");
    case Kind::XTermIbusXim: return QStringLiteral("xterm through IBus XIM");
    }
    return {};
}

bool TypingTarget::setNiceness(int niceness) {
    // A nice value belongs to a thread: each one is set.
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(m_process.processId())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The process id is 0 when the target is not running, which counts as failure.
    bool all = m_process.processId() > 0 && !threads.isEmpty();
    for (const QString& thread : threads) {
        // The call stands left of && so that it is made for the remaining threads even after one
        // has failed.
        all = setpriority(PRIO_PROCESS, static_cast<id_t>(thread.toUInt()), niceness) == 0 && all;
    }
    return all;
}

bool TypingTarget::focus() {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_windowId});
    // Asks who has the focus instead of relying on the request; both ids are decimal strings from
    // xdotool.
    return xdotool({QStringLiteral("getwindowfocus")}) == m_windowId;
}

QString TypingTarget::received() const { return readFile(m_dir.filePath(QStringLiteral("received"))); }

// The limit is on silence, not on the total time: each change restarts the clock. With a limit of
// 2000, text that grows every 1500 ms is waited for until it matches or stops growing. On giving
// up, the last text read is returned for the caller to compare.
QString TypingTarget::waitFor(const QString& expected, int quietLimitMs) const {
    QString last = received();
    QElapsedTimer quiet;
    quiet.start();
    while (last != expected && quiet.elapsed() < quietLimitMs) {
        spin(std::chrono::milliseconds(20));
        const QString now = received();
        if (now != last) {
            last = now;
            quiet.restart();
        }
    }
    return last;
}

bool TypingTarget::clear() {
    if (m_kind == Kind::GtkTextView) {
        // The view writes all it holds after every change: empty the view
        // itself. It writes the empty file, then says so with a file.
        const QString cleared = m_readyFile + QStringLiteral(".cleared");
        // A marker left by an earlier clear() would end the wait below at once, before the view
        // has been emptied.
        QFile::remove(cleared);
        // The id is checked first because kill() with 0 would signal this process's whole group,
        // the test included.
        if (m_process.processId() <= 0 || ::kill(static_cast<pid_t>(m_process.processId()), SIGUSR1) != 0) return false;
        return spinUntil([&] { return QFileInfo::exists(cleared); }) && received().isEmpty();
    }
    QFile file(m_dir.filePath(QStringLiteral("received")));
    // The xterm and Qt targets write in append mode, so after the cut their next text starts at
    // offset 0 and not behind a gap. A missing file makes this fail.
    return file.resize(0);
}

}  // namespace scriva::test
