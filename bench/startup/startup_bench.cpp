// Start-up of build/bin/scriva on the display in $DISPLAY: time from process
// start to the first frame on screen, and resident memory after ten seconds
// on the first screen; median of five runs, for the software and the OpenGL
// scene graph backends. Prints figures; asserts nothing.
//
// Usage: scriva_bench_startup [RUNS]   (run it under tests/fixtures/x11/with-xvfb.sh)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kSettleMs = 10000;

struct Backend {
    const char* name;
    const char* variable;  // environment that selects it; none for the default
    const char* value;
};

struct Run {
    std::optional<double> firstFrameMs;
    std::optional<double> rssMb;
};

std::optional<double> residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

Run runOnce(const Backend& backend, const QString& config, const QString& home) {
    QProcess scriva;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (backend.variable) environment.insert(QString::fromLatin1(backend.variable), QString::fromLatin1(backend.value));
    environment.insert(QStringLiteral("SCRIVA_STARTUP_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);  // no saved preferences
    scriva.setProcessEnvironment(environment);

    Run run;
    QElapsedTimer clock;
    clock.start();
    scriva.start(QStringLiteral(SCRIVA_PROGRAM), {QStringLiteral("--config"), config});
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
    run.rssMb = residentMegabytes(scriva.processId());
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

    const Backend backends[] = {{"software", nullptr, nullptr}, {"opengl", "QSG_RHI_BACKEND", "opengl"}};
    std::printf("scriva start-up, %d runs per backend, RSS read %d s after start\n", runs, kSettleMs / 1000);
    for (const Backend& backend : backends) {
        std::vector<double> frames, rss;
        QString frameRuns, rssRuns;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(backend, config, folder.filePath(QStringLiteral("home")));
            if (run.firstFrameMs) frames.push_back(*run.firstFrameMs);
            if (run.rssMb) rss.push_back(*run.rssMb);
            frameRuns += run.firstFrameMs ? QString::number(*run.firstFrameMs, 'f', 0) + QLatin1Char(' ') : "- ";
            rssRuns += run.rssMb ? QString::number(*run.rssMb, 'f', 1) + QLatin1Char(' ') : "- ";
        }
        std::printf("%-8s first frame: median %s ms (runs: %s)\n", backend.name,
                    frames.empty() ? "-" : qPrintable(QString::number(median(frames), 'f', 0)),
                    qPrintable(frameRuns.trimmed()));
        std::printf("%-8s RSS after %d s: median %s MB (runs: %s)\n", backend.name, kSettleMs / 1000,
                    rss.empty() ? "-" : qPrintable(QString::number(median(rss), 'f', 1)), qPrintable(rssRuns.trimmed()));
        std::fflush(stdout);
    }
    return 0;
}
