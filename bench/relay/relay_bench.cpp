// How quickly a dictated text gets from the start of the phone's write to
// the first key event, with the home screen's real clocks against the session
// database server on loopback; and what the relay costs on the wire. In one
// run, one after the other: the event stream, the event stream behind a proxy
// that buffers it (its events held in 4 KB blocks), and polling alone; then
// the stream and polling side by side on paths with a round trip of 100 and
// 250 ms (every byte held half of it each way, for the phone and the program
// alike), as from India to the database's region on a wired and on a mobile link.
//
// Usage: bench_relay DATABASE_URL [texts=100] [window-seconds=30]
#include "delay_line.h"
#include "fault_proxy.h"
#include "home_session.h"
#include "preferences.h"
#include "recording_keyboard.h"
#include "run_task.h"
#include "session_database.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

using namespace scriva;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * values.size()));
    return values[index];
}

// HTTP bytes both ways between the program and the database.
double wireBytes(const test::FaultProxy& proxy) {
    return static_cast<double>(proxy.counts().bytesFromClients + proxy.counts().bytesToClients);
}

struct Figures {
    std::vector<double> latencies;
    std::vector<double> keyToClear;  // first key -> its clear sent: what the phone's next text waits for
    int lost = 0;
    int twice = 0;
    bool exact = false;
    double idleRequests = 0, idleBytes = 0;            // per minute
    double connectedRequests = 0, connectedBytes = 0;  // per minute
};

// One transport on a number of its own: idle, connected, then the texts.
std::optional<Figures> measure(const QUrl& database, const QString& mobile, Transport transport, bool buffered,
                               std::chrono::milliseconds roundTrip, int texts, std::chrono::seconds window) {
    Figures figures;
    // Each end's own path to the database.
    test::DelayLine programPath(database, roundTrip / 2);
    test::DelayLine phonePath(database, roundTrip / 2);
    test::FaultProxy proxy(QUrl(programPath.baseUrl()));  // passes every request; counts requests and bytes
    if (buffered) proxy.forceNext(test::StreamFault::Buffer, {}, 1000);
    test::SessionDatabase phone(phonePath.baseUrl());  // the phone talks to the server directly
    phone.put(mobile, {{"dicto_status", "HomePage"}});

    QNetworkAccessManager network;
    SessionLink link(&network, proxy.baseUrl());
    const Clock::time_point keyboardMade = Clock::now();
    const auto keyboard = std::make_unique<test::RecordingKeyboard>();
    HomeServices services;
    services.session = &link;
    services.transport = transport;
    services.keyboard = keyboard->output();
    auto session = std::make_unique<HomeSession>(mobile, services);  // the program's own clocks
    session->start();
    const double perMinute = 60.0 / static_cast<double>(window.count());

    // Idle: the phone is on its home page.
    test::spin(3s);
    proxy.resetCounts();
    test::spin(window);
    figures.idleRequests = static_cast<double>(proxy.counts().seen) * perMinute;
    figures.idleBytes = wireBytes(proxy) * perMinute;

    phone.patch(mobile, {{"dicto_status", "connectCom"}});
    if (!test::spinUntil([&] { return session->isConnected(); }, 5s)) {
        std::fprintf(stderr, "the home screen did not see the phone connect\n");
        return std::nullopt;
    }
    test::spin(1s);
    proxy.resetCounts();
    test::spin(window);
    figures.connectedRequests = static_cast<double>(proxy.counts().seen) * perMinute;
    figures.connectedBytes = wireBytes(proxy) * perMinute;

    // One text after another, as the phone sends them: each once the previous
    // has been taken and typed, after a pause of its own, so that writes fall
    // at random points of the 300 ms poll cycle as a speaker's would.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pauseMs(0, 999);
    QString expected;
    for (int i = 0; i < texts; ++i) {
        const QString text = QStringLiteral("वाक्य %1 sentence").arg(i);
        expected += text + ' ';
        test::spin(std::chrono::milliseconds(pauseMs(random)));
        const size_t eventsBefore = keyboard->events().size();
        const size_t requestsBefore = proxy.history().size();
        const Clock::time_point written = Clock::now();
        phone.patch(mobile, {{"text", text.toStdString()}});
        if (!test::spinUntil([&] { return keyboard->events().size() > eventsBefore; }, 5s)) {
            std::fprintf(stderr, "text %d was not typed within 5 s\n", i);
            continue;
        }
        const auto firstKey = keyboardMade + std::chrono::milliseconds(keyboard->events()[eventsBefore].atMs);
        figures.latencies.push_back(std::chrono::duration<double, std::milli>(firstKey - written).count());
        test::spinUntil([&] { return !keyboard->typing() && !phone.record(mobile).contains("text"); }, 5s);
        for (size_t r = requestsBefore; r < proxy.history().size(); ++r) {
            // The conditional clear: a PUT of null to the text.
            if (proxy.history()[r].method != "PUT" || !proxy.history()[r].path.contains("/text")) continue;
            figures.keyToClear.push_back(
                std::chrono::duration<double, std::milli>(proxy.history()[r].arrivedAt - firstKey).count());
            break;
        }
    }

    const QString typed = keyboard->typedText();
    for (int i = 0; i < texts; ++i) {
        const qsizetype count = typed.count(QStringLiteral("वाक्य %1 sentence ").arg(i));
        if (count == 0) ++figures.lost;
        if (count > 1) ++figures.twice;
    }
    figures.exact = typed == expected;
    session.reset();  // writes "offline"
    test::spin(200ms);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_relay DATABASE_URL [texts] [window-seconds]\n");
        return 2;
    }
    const QUrl database(QString::fromLocal8Bit(argv[1]));
    const int texts = argc > 2 ? std::atoi(argv[2]) : 100;
    const auto window = std::chrono::seconds(argc > 3 ? std::max(1, std::atoi(argv[3])) : 30);

    QTemporaryDir prefsDir;
    const QString prefs = prefsDir.filePath("prefs.ini");
    QSettings(prefs, QSettings::IniFormat).setValue(kTypingSpeedKey, 5);
    PreferenceStore::setBackendForTesting([prefs] { return std::make_unique<QSettings>(prefs, QSettings::IniFormat); });

    const struct {
        const char* name;
        Transport transport;
        bool buffered;
        std::chrono::milliseconds roundTrip;
        const char* mobile;
    } runs[] = {{"stream", Transport::Stream, false, 0ms, "9555500001"},
                {"buffered", Transport::Stream, true, 0ms, "9555500003"},
                {"poll", Transport::Poll, false, 0ms, "9555500002"},
                {"stream100", Transport::Stream, false, 100ms, "9555500004"},
                {"poll100", Transport::Poll, false, 100ms, "9555500005"},
                {"stream250", Transport::Stream, false, 250ms, "9555500006"},
                {"poll250", Transport::Poll, false, 250ms, "9555500007"}};
    std::vector<std::pair<const char*, Figures>> results;
    for (const auto& run : runs) {
        std::fprintf(stderr, "measuring %s ...\n", run.name);
        auto figures = measure(database, run.mobile, run.transport, run.buffered, run.roundTrip, texts, window);
        if (!figures) return 1;
        results.emplace_back(run.name, std::move(*figures));
    }

    std::printf("relay: %d texts per transport, idle windows of %lld s; stream100, poll100: a 100 ms round trip, "
                "stream250, poll250: 250 ms\n",
                texts, static_cast<long long>(window.count()));
    std::printf("%-9s  %-22s  %-16s  %-22s  %-22s\n", "", "write -> first key, ms", "texts", "phone idle",
                "connected, no text");
    std::printf("%-9s  %6s %7s %7s  %5s %5s %4s  %9s %11s  %9s %11s\n", "transport", "p50", "p95", "p99", "lost",
                "twice", "same", "req/min", "KB/min", "req/min", "KB/min");
    bool clean = true;
    for (const auto& [name, f] : results) {
        std::printf("%-9s  %6.0f %7.0f %7.0f  %5d %5d %4s  %9.1f %11.1f  %9.1f %11.1f\n", name,
                    percentile(f.latencies, 50), percentile(f.latencies, 95), percentile(f.latencies, 99), f.lost,
                    f.twice, f.exact ? "yes" : "no", f.idleRequests, f.idleBytes / 1024, f.connectedRequests,
                    f.connectedBytes / 1024);
        clean = clean && f.lost == 0 && f.twice == 0 && f.exact;
    }
    std::printf("\nfirst key -> its clear sent, ms: what the phone's next text waits for\n");
    std::printf("%-9s  %6s %7s\n", "transport", "p50", "p99");
    for (const auto& [name, f] : results) {
        if (!f.keyToClear.empty()) {
            std::printf("%-9s  %6.0f %7.0f\n", name, percentile(f.keyToClear, 50), percentile(f.keyToClear, 99));
        }
    }
    return clean ? 0 : 1;
}
