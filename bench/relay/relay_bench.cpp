// How quickly a dictated text gets from the phone's write to the first key
// event, with the home screen's real clocks against the session database
// server on loopback; and what the relay costs on the wire.
//
// Usage: bench_relay DATABASE_URL [texts=100]
#include "fault_proxy.h"
#include "home_page.h"
#include "preferences.h"
#include "recording_keyboard.h"
#include "run_task.h"
#include "session_database.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_relay DATABASE_URL [texts]\n");
        return 2;
    }
    const QUrl database(QString::fromLocal8Bit(argv[1]));
    const int texts = argc > 2 ? std::atoi(argv[2]) : 100;
    const QString mobile = "9555500001";

    test::FaultProxy proxy(database);  // passes every request; counts requests and bytes
    test::SessionDatabase phone(database.toString());  // the phone talks to the server directly
    phone.put(mobile, {{"dicto_status", "HomePage"}});

    QTemporaryDir prefsDir;
    const QString prefs = prefsDir.filePath("prefs.ini");
    QSettings(prefs, QSettings::IniFormat).setValue(kTypingSpeedKey, 5);
    PreferenceStore::setBackendForTesting([prefs] { return std::make_unique<QSettings>(prefs, QSettings::IniFormat); });

    QNetworkAccessManager network;
    SessionLink link(&network, proxy.baseUrl());
    test::RecordingKeyboard* keyboard = nullptr;
    Clock::time_point keyboardMade;
    HomeServices services;
    services.session = &link;
    services.createKeyboard = [&] {
        auto made = std::make_unique<test::RecordingKeyboard>();
        keyboard = made.get();
        keyboardMade = Clock::now();
        return made;
    };
    HomePage page(mobile, services);  // the program's own clocks
    page.show();

    // Idle: the phone is on its home page, only status polls run.
    test::spin(3s);
    proxy.resetCounts();
    test::spin(15s);
    const double idleRequests = proxy.counts().seen * 4.0, idleBytes = wireBytes(proxy) * 4.0;

    phone.patch(mobile, {{"dicto_status", "connectCom"}});
    if (!test::spinUntil([&] { return page.state()->isConnected(); }, 5s)) {
        std::fprintf(stderr, "the home screen did not see the phone connect\n");
        return 1;
    }
    test::spin(1s);
    proxy.resetCounts();
    test::spin(15s);
    const double connectedRequests = proxy.counts().seen * 4.0, connectedBytes = wireBytes(proxy) * 4.0;

    // One text after another, as the phone sends them: each once the previous
    // has been taken and typed, after a pause of its own, so that writes fall
    // at random points of the 300 ms poll cycle as a speaker's would.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pauseMs(0, 999);
    std::vector<double> latencies;
    QString expected;
    for (int i = 0; i < texts; ++i) {
        const QString text = QStringLiteral("वाक्य %1 sentence").arg(i);
        expected += text + ' ';
        test::spin(std::chrono::milliseconds(pauseMs(random)));
        const size_t eventsBefore = keyboard->events().size();
        const Clock::time_point written = Clock::now();
        phone.patch(mobile, {{"text", text.toStdString()}});
        if (!test::spinUntil([&] { return keyboard->events().size() > eventsBefore; }, 5s)) {
            std::fprintf(stderr, "text %d was not typed within 5 s\n", i);
            continue;
        }
        const auto firstKey = keyboardMade + std::chrono::milliseconds(keyboard->events()[eventsBefore].atMs);
        latencies.push_back(std::chrono::duration<double, std::milli>(firstKey - written).count());
        test::spinUntil([&] { return !keyboard->typing() && !phone.record(mobile).contains("text"); }, 5s);
    }

    const QString typed = keyboard->typedText();
    int lost = 0, twice = 0;
    for (int i = 0; i < texts; ++i) {
        const QString text = QStringLiteral("वाक्य %1 sentence ").arg(i);
        const qsizetype count = typed.count(text);
        if (count == 0) ++lost;
        if (count > 1) ++twice;
    }

    std::printf("relay: %d texts, phone write -> first key event (ms): p50 %.0f  p95 %.0f  p99 %.0f  max %.0f\n",
                texts, percentile(latencies, 50), percentile(latencies, 95), percentile(latencies, 99),
                percentile(latencies, 100));
    std::printf("relay: texts lost %d, typed twice %d, typed text exact: %s\n", lost, twice,
                typed == expected ? "yes" : "no");
    std::printf("wire, phone idle (status polls only): %.0f requests/min, %.1f KB/min\n", idleRequests,
                idleBytes / 1024);
    std::printf("wire, phone connected, no texts:      %.0f requests/min, %.1f KB/min\n", connectedRequests,
                connectedBytes / 1024);
    page.state()->teardown();
    test::spin(200ms);
    return lost == 0 && twice == 0 ? 0 : 1;
}
