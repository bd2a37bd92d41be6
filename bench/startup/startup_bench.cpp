// Start-up of build/bin/scriva on the display in $DISPLAY: time from process
// start to the first frame on screen, and resident memory after ten seconds
// on the first screen; median of five runs, for the software and the OpenGL
// scene graph backends, and, given the deployed Windows folder, for the real
// Scriva.exe under Wine beside them. Prints figures; asserts nothing.
//
// Usage: scriva_bench_startup [RUNS] [WINDOWS_FOLDER]
//        (run it under tests/fixtures/x11/with-xvfb.sh)
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kSettleMs = 10000;

struct Subject {
    const char* name;
    QStringList command;        // the program and the arguments before --config
    QString configArgument;     // how the program names the configuration file
    const char* variable = nullptr;  // environment that selects a backend; none for the default
    const char* value = nullptr;
    bool underWine = false;
};

struct Run {
    std::optional<double> firstFrameMs;
    std::optional<double> rssMb;
};

std::optional<double> residentMegabytes(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

// Processes whose command line names the program: under Wine the Windows
// process may not be the one started; the largest counts.
QStringList processesNaming(const QString& program) {
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(program.toUtf8())) found << entry;
    }
    return found;
}

Run runOnce(const Subject& subject, const QString& home) {
    QProcess scriva;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (subject.variable) environment.insert(QString::fromLatin1(subject.variable), QString::fromLatin1(subject.value));
    environment.insert(QStringLiteral("SCRIVA_STARTUP_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);  // no saved preferences
    scriva.setProcessEnvironment(environment);

    Run run;
    QElapsedTimer clock;
    clock.start();
    QStringList arguments = subject.command;
    const QString program = arguments.takeFirst();
    scriva.start(program, arguments << QStringLiteral("--config") << subject.configArgument);
    if (!scriva.waitForStarted(5000)) return run;
    QByteArray errors;
    while (clock.elapsed() < kSettleMs) {
        scriva.waitForReadyRead(20);
        errors += scriva.readAllStandardError();
        if (!run.firstFrameMs && errors.contains("scriva-trace: first-visible-frame")) {
            run.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        if (scriva.state() == QProcess::NotRunning) break;
    }
    QStringList processes{QString::number(scriva.processId())};
    if (subject.underWine) {
        processes = processesNaming(QFileInfo(subject.command.last()).fileName());
        processes.removeAll(QString::number(QCoreApplication::applicationPid()));
    }
    for (const QString& pid : processes) {
        if (const auto rss = residentMegabytes(pid)) run.rssMb = std::max(run.rssMb.value_or(0), *rss);
    }
    for (const QString& pid : processes) ::kill(pid.toInt(), SIGKILL);
    scriva.kill();
    scriva.waitForFinished(5000);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("scriva.json"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"apiKey": "bench-key", "appId": "1:2:web:3", "messagingSenderId": "12",
                   "projectId": "scriva-bench", "databaseURL": "http://127.0.0.1:9"})");
    file.close();

    std::vector<Subject> subjects = {
        {"software", {QStringLiteral(SCRIVA_PROGRAM)}, config},
        {"opengl", {QStringLiteral(SCRIVA_PROGRAM)}, config, "QSG_RHI_BACKEND", "opengl"}};
    // The real Windows program under Wine, in a prefix of its own whose server
    // stays up between runs (as Windows itself would be).
    QTemporaryDir prefix;
    const QString windowsFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!windowsFolder.isEmpty()) {
        qputenv("WINEPREFIX", prefix.path().toLocal8Bit());
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        QProcess::execute(QStringLiteral(SCRIVA_WINE), {QStringLiteral("wineboot"), QStringLiteral("-i")});
        QProcess::startDetached(QStringLiteral(SCRIVA_WINESERVER), {QStringLiteral("-p")});
        const QString windowsConfig = QStringLiteral("Z:") + QString(config).replace('/', '\\');
        subjects.push_back({"wine", {QStringLiteral(SCRIVA_WINE), windowsFolder + QStringLiteral("/Scriva.exe")},
                            windowsConfig, nullptr, nullptr, true});
        runOnce(subjects.back(), folder.filePath(QStringLiteral("home")));  // warms the prefix
    }

    std::printf("scriva start-up, %d runs each, RSS read %d s after start\n", runs, kSettleMs / 1000);
    for (const Subject& subject : subjects) {
        std::vector<double> frames, rss;
        QString frameRuns, rssRuns;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(subject, folder.filePath(QStringLiteral("home")));
            if (run.firstFrameMs) frames.push_back(*run.firstFrameMs);
            if (run.rssMb) rss.push_back(*run.rssMb);
            frameRuns += run.firstFrameMs ? QString::number(*run.firstFrameMs, 'f', 0) + QLatin1Char(' ') : "- ";
            rssRuns += run.rssMb ? QString::number(*run.rssMb, 'f', 1) + QLatin1Char(' ') : "- ";
        }
        std::printf("%-8s first frame: median %s ms (runs: %s)\n", subject.name,
                    frames.empty() ? "-" : qPrintable(QString::number(median(frames), 'f', 0)),
                    qPrintable(frameRuns.trimmed()));
        std::printf("%-8s RSS after %d s: median %s MB (runs: %s)\n", subject.name, kSettleMs / 1000,
                    rss.empty() ? "-" : qPrintable(QString::number(median(rss), 'f', 1)), qPrintable(rssRuns.trimmed()));
        std::fflush(stdout);
    }
    if (!windowsFolder.isEmpty()) QProcess::execute(QStringLiteral(SCRIVA_WINESERVER), {QStringLiteral("-k")});
    return 0;
}
