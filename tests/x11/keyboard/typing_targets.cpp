#include "typing_targets.h"

#include "run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace scriva::test {

namespace {

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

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
    for (auto& spinner : m_spinners) {
        spinner->kill();
        spinner->waitForFinished(3000);
    }
}

TypingTarget::TypingTarget(Kind kind, const QString& textWindowProgram, int niceness) : m_kind(kind) {
    const QString output = m_dir.filePath(QStringLiteral("received"));
    const QString readyFile = m_dir.filePath(QStringLiteral("ready"));
    if (kind == Kind::XTerm) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        // A raw terminal hands every byte to cat at once: no line editing, no
        // line length limit, no signals.
        const QString script = QStringLiteral("stty raw -echo && : > '%1' && touch '%2' && exec cat >> '%1'")
                                   .arg(output, readyFile);
        m_process.start(QStringLiteral("nice"), {QStringLiteral("-n"), QString::number(niceness), QStringLiteral("xterm"),
                                                 QStringLiteral("-u8"), QStringLiteral("-geometry"),
                                                 QStringLiteral("120x20+0+0"), QStringLiteral("-e"),
                                                 QStringLiteral("sh"), QStringLiteral("-c"), script});
    } else {
        m_process.start(QStringLiteral("nice"),
                        {QStringLiteral("-n"), QString::number(niceness), textWindowProgram, output, readyFile});
    }
    if (!m_process.waitForStarted(10000)) return;
    const bool started = spinUntil([&] { return QFileInfo::exists(readyFile); });
    if (!started) return;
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

bool TypingTarget::focus() {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_windowId});
    return xdotool({QStringLiteral("getwindowfocus")}) == m_windowId;
}

QString TypingTarget::received() const { return readFile(m_dir.filePath(QStringLiteral("received"))); }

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

void TypingTarget::clear() {
    QFile file(m_dir.filePath(QStringLiteral("received")));
    file.resize(0);
}

}  // namespace scriva::test
