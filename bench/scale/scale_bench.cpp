// Many desktops on one database: N home screens (without windows, typing into
// recorders), each signed in with a number of its own whose phone is
// connected, run in this process against the session database server; first
// all polling, then all streaming. Measured: the server's CPU and the
// responses and bytes it sends, through one counting proxy. Derived: per
// connected desktop, responses/s and bytes/day; and how many connected
// desktops one hosted database holds each way, against its documented
// limits (about 100,000 responses/s and 200,000 simultaneous connections).
//
// Usage: bench_scale DATABASE_URL SERVER_PID [desktops=100] [window-seconds=60]
#include "fault_proxy.h"
#include "home_session.h"
#include "preferences.h"
#include "recording_keyboard.h"
#include "run_task.h"
#include "session_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace scriva;
using namespace std::chrono_literals;

namespace {

constexpr double kResponsesPerSecondLimit = 100000;
constexpr double kConnectionLimit = 200000;

// CPU seconds the process has used so far.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();  // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Load {
    double serverCpuPercent = 0;  // of one core
    double responsesPerSecond = 0;
    double bytesPerSecond = 0;    // both ways
    qint64 streams = 0;
};

Load measure(const QUrl& database, qint64 serverPid, int desktops, Transport transport,
             std::chrono::seconds window) {
    test::FaultProxy proxy(database);  // passes everything; counts
    test::SessionDatabase phone(database.toString());
    // A network manager and a link each, as each desktop has its own: one
    // manager opens at most six connections to a host, and a stream holds one.
    struct Desktop {
        QNetworkAccessManager network;
        std::unique_ptr<SessionLink> link;
        test::RecordingKeyboard keyboard;
    };
    std::vector<std::unique_ptr<Desktop>> machines;
    std::vector<std::unique_ptr<HomeSession>> sessions;
    for (int i = 0; i < desktops; ++i) {
        const QString mobile = QStringLiteral("95551%1").arg(i, 5, 10, QChar('0'));
        phone.put(mobile, {{"dicto_status", "connectCom"}});
        machines.push_back(std::make_unique<Desktop>());
        machines.back()->link = std::make_unique<SessionLink>(&machines.back()->network, proxy.baseUrl());
        HomeServices services;
        services.session = machines.back()->link.get();
        services.transport = transport;
        services.keyboard = machines.back()->keyboard.output();
        sessions.push_back(std::make_unique<HomeSession>(mobile, services));
        sessions.back()->start();
    }
    if (!test::spinUntil(
            [&] {
                return std::all_of(sessions.begin(), sessions.end(),
                                   [](const auto& session) { return session->isConnected(); });
            },
            30s)) {
        std::fprintf(stderr, "not every desktop saw its phone connect\n");
    }
    test::spin(5s);  // the write-backs and the first stream events are through

    proxy.resetCounts();
    const double cpuBefore = cpuSeconds(serverPid);
    test::spin(window);
    const double seconds = static_cast<double>(window.count());
    Load load;
    load.serverCpuPercent = (cpuSeconds(serverPid) - cpuBefore) / seconds * 100;
    load.responsesPerSecond = static_cast<double>(proxy.counts().answered) / seconds;
    load.bytesPerSecond =
        static_cast<double>(proxy.counts().bytesFromClients + proxy.counts().bytesToClients) / seconds;
    load.streams = proxy.openStreams();
    sessions.clear();  // each writes "offline"
    test::spin(2s);
    return load;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_scale DATABASE_URL SERVER_PID [desktops] [window-seconds]\n");
        return 2;
    }
    const QUrl database(QString::fromLocal8Bit(argv[1]));
    const qint64 serverPid = std::atoll(argv[2]);
    const int desktops = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    const auto window = std::chrono::seconds(argc > 4 ? std::max(1, std::atoi(argv[4])) : 60);

    QTemporaryDir prefsDir;
    const QString prefs = prefsDir.filePath("prefs.ini");
    QSettings(prefs, QSettings::IniFormat).setValue(kTypingSpeedKey, 5);
    PreferenceStore::setBackendForTesting([prefs] { return std::make_unique<QSettings>(prefs, QSettings::IniFormat); });

    const struct {
        const char* name;
        Transport transport;
    } runs[] = {{"poll", Transport::Poll}, {"stream", Transport::Stream}};
    std::printf("scale: %d connected desktops, no text, measured over %lld s each\n", desktops,
                static_cast<long long>(window.count()));
    std::printf("%-7s  %11s  %12s  %10s  %8s  |  %13s  %12s  %20s\n", "", "server CPU", "responses/s",
                "KB/s", "streams", "per desktop:", "MB/day", "desktops per database");
    std::printf("%-7s  %11s  %12s  %10s  %8s  |  %13s  %12s  %20s\n", "", "(one core)", "", "", "",
                "responses/s", "", "");
    for (const auto& run : runs) {
        std::fprintf(stderr, "measuring %s ...\n", run.name);
        const Load load = measure(database, serverPid, desktops, run.transport, window);
        const double perDesktop = load.responsesPerSecond / desktops;
        const double mbPerDay = load.bytesPerSecond / desktops * 86400 / 1e6;
        // Responses bound both; a stream also holds a connection.
        double holds = perDesktop > 0 ? kResponsesPerSecondLimit / perDesktop : kConnectionLimit;
        if (run.transport == Transport::Stream) holds = std::min(holds, kConnectionLimit);
        std::printf("%-7s  %10.1f%%  %12.1f  %10.1f  %8lld  |  %13.3f  %12.1f  %20.0f\n", run.name,
                    load.serverCpuPercent, load.responsesPerSecond, load.bytesPerSecond / 1024,
                    static_cast<long long>(load.streams), perDesktop, mbPerDay, holds);
    }
    std::printf("limits used: %.0f responses/s and %.0f simultaneous connections per database\n",
                kResponsesPerSecondLimit, kConnectionLimit);
    return 0;
}
