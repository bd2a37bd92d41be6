#include "typing_targets.h"

#include "run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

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

TypingTarget::TypingTarget(Kind kind, const QString& textWindowProgram) : kind_(kind) {
    const QString output = dir_.filePath(QStringLiteral("received"));
    const QString readyFile = dir_.filePath(QStringLiteral("ready"));
    if (kind == Kind::XTerm) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process_.setProcessEnvironment(environment);
        // A raw terminal hands every byte to cat at once: no line editing, no
        // line length limit, no signals.
        const QString script = QStringLiteral("stty raw -echo && : > '%1' && touch '%2' && exec cat >> '%1'")
                                   .arg(output, readyFile);
        process_.start(QStringLiteral("xterm"), {QStringLiteral("-u8"), QStringLiteral("-geometry"),
                                                 QStringLiteral("120x20+0+0"), QStringLiteral("-e"),
                                                 QStringLiteral("sh"), QStringLiteral("-c"), script});
    } else {
        process_.start(textWindowProgram, {output, readyFile});
    }
    if (!process_.waitForStarted(10000)) return;
    const bool started = spinUntil([&] { return QFileInfo::exists(readyFile); });
    if (!started) return;
    windowId_ = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(process_.processId())})
                    .section(u'\n', 0, 0);
    ready_ = !windowId_.isEmpty();
}

TypingTarget::~TypingTarget() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool TypingTarget::focus() {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId_});
    return xdotool({QStringLiteral("getwindowfocus")}) == windowId_;
}

QString TypingTarget::received() const { return readFile(dir_.filePath(QStringLiteral("received"))); }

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
    QFile file(dir_.filePath(QStringLiteral("received")));
    file.resize(0);
}

}  // namespace scriva::test
