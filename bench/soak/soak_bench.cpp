// Soak of the text relay: the phone dictates N numbered texts, each once the
// previous one is gone from the record, while every request of the relay
// (soak_relay, a process of its own) goes through a proxy that resets,
// loses answers, answers 500, stalls, delays and answers late at random; and,
// with the stream transport, every event stream is cut or silenced a while
// after it opens, so that the relay keeps falling back to polling and
// reconnecting, or has its events (which carry the texts) held back 500 ms
// all its life, so that they come after the reads that saw the same writes.
//
// Usage: bench_soak DATABASE_URL [texts=10000] [--rate R] [--poll-ms MS] [--deadline-ms MS] [--seed
// S] [--transport stream|poll] [--stream-life-ms MS]
//   --rate: the chance of each of the six faults per request (default 0.02)
//   --stream-life-ms: how long a stream lives before its cut or silence (default 4000)
// Prints texts lost, typed twice, out of order and never cleared; phone write
// to clear (p50, p99); the proxy's counts; the relay's memory and descriptors.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>

#include "fault_proxy.h"
#include "session_database.h"

using namespace scriva;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * values.size()))];
}

struct Footprint {
    double rssMb = 0;
    int descriptors = 0;
};

Footprint footprintOf(qint64 pid) {
    Footprint f;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                f.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    f.descriptors = static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                         .size());
    return f;
}

QString textNumber(int i) {
    return QString::fromUtf8("soak %1 वाक्य").arg(i);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype i = args.indexOf(name);
        if (i < 0 || i + 1 >= args.size()) return fallback;
        const QString value = args[i + 1];
        args.remove(i, 2);
        return value;
    };
    const double rate = option("--rate", "0.02").toDouble();
    const QString pollMs = option("--poll-ms", "300");
    const QString deadlineMs = option("--deadline-ms", "10000");
    const quint32 seed = option("--seed", "20261216").toUInt();
    const QString transport = option("--transport", "stream");
    const int streamLifeMs = option("--stream-life-ms", "4000").toInt();
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_soak DATABASE_URL [texts] [--rate R] [--poll-ms MS] "
                     "[--deadline-ms MS]\n");
        return 2;
    }
    const QUrl database(args.value(0));
    const int texts = args.size() > 1 ? args[1].toInt() : 10000;
    const QString mobile = "9555500002";

    test::FaultProxy proxy(database, seed);
    proxy.setRates({.reset = rate, .answerLost = rate, .serverError = rate, .stall = rate, .delay = rate,
                    .slowAnswer = rate, .streamCut = 0.4, .streamSilence = 0.3, .streamDelay = 0.3});
    proxy.setStreamOnset(-1, std::chrono::milliseconds(streamLifeMs));
    test::SessionDatabase phone(database.toString());  // the phone talks to the database directly
    phone.put(mobile, {{"dicto_status", "connectCom"}});

    // What the relay types, one text a line.
    QStringList typed;
    QProcess relay;
    QByteArray pending;
    QObject::connect(&relay, &QProcess::readyReadStandardOutput, [&] {
        pending += relay.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            typed << QString::fromUtf8(QByteArray::fromBase64(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start(QCoreApplication::applicationDirPath() + "/soak_relay",
                {"--db", proxy.baseUrl(), "--mobile", mobile, "--poll-ms", pollMs, "--deadline-ms",
                 deadlineMs, "--transport", transport});
    if (!relay.waitForStarted()) {
        std::fprintf(stderr, "soak_relay did not start\n");
        return 1;
    }

    std::vector<double> writeToClear;
    int neverCleared = 0;
    Footprint atStart;
    QElapsedTimer run;
    run.start();
    for (int i = 0; i < texts; ++i) {
        if (i == 20) atStart = footprintOf(relay.processId());  // once the relay is warm
        QElapsedTimer clock;
        clock.start();
        phone.patch(mobile, {{"text", textNumber(i).toStdString()}});
        while (phone.record(mobile).contains("text") && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::msleep(2);
        }
        if (phone.record(mobile).contains("text")) {
            ++neverCleared;
            phone.patch(mobile, {{"text", nullptr}});
        } else {
            writeToClear.push_back(static_cast<double>(clock.elapsed()));
        }
        if ((i + 1) % 500 == 0) {
            std::fprintf(stderr, "soak: %d texts, %.0f s\n", i + 1, run.elapsed() / 1000.0);
        }
    }
    // Let typing and any request under way finish.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 15000 && (typed.size() < texts || proxy.inFlight() > 0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const Footprint atEnd = footprintOf(relay.processId());

    std::map<int, int> timesTyped;
    int outOfOrder = 0, stray = 0, highest = -1;
    for (const QString& line : typed) {
        const QStringList words = line.split(' ');
        bool ok = false;
        const int n = words.value(1).toInt(&ok);
        if (!ok || line != textNumber(n) + ' ') {
            ++stray;
            continue;
        }
        if (n < highest) ++outOfOrder;
        highest = std::max(highest, n);
        ++timesTyped[n];
    }
    int lost = 0, twice = 0;
    for (int i = 0; i < texts; ++i) {
        if (!timesTyped.count(i))
            ++lost;
        else if (timesTyped[i] > 1)
            ++twice;
    }

    const test::FaultCounts& c = proxy.counts();
    std::printf(
        "soak: %d texts in %.0f s (%s; poll %s ms, deadline %s ms, each fault %.1f %% of requests)\n",
        texts, run.elapsed() / 1000.0, qPrintable(transport), qPrintable(pollMs), qPrintable(deadlineMs),
        rate * 100);
    std::printf(
        "texts lost %d, typed twice %d, out of order %d, never cleared %d, mixed or stray %d\n",
        lost, twice, outOfOrder, neverCleared, stray);
    std::printf("phone write -> clear (ms): p50 %.0f  p99 %.0f  max %.0f\n",
                percentile(writeToClear, 50), percentile(writeToClear, 99),
                percentile(writeToClear, 100));
    std::printf(
        "proxy: %lld requests, %lld resets, %lld answers lost, %lld 500s, %lld stalls, %lld "
        "delays, %lld slow answers, "
        "%lld abandoned; most in flight at once %d\n",
        static_cast<long long>(c.seen), static_cast<long long>(c.resets),
        static_cast<long long>(c.answersLost), static_cast<long long>(c.serverErrors),
        static_cast<long long>(c.stalls), static_cast<long long>(c.delays), static_cast<long long>(c.slowAnswers),
        static_cast<long long>(c.abandoned), c.maxInFlight);
    std::printf("streams: %lld opened, %lld cut, %lld silenced, %lld held back\n", static_cast<long long>(c.streams),
                static_cast<long long>(c.streamCuts), static_cast<long long>(c.streamSilences),
                static_cast<long long>(c.streamDelays));
    std::printf("relay RSS %.1f MB -> %.1f MB (%+.1f MB), descriptors %d -> %d\n", atStart.rssMb,
                atEnd.rssMb, atEnd.rssMb - atStart.rssMb, atStart.descriptors, atEnd.descriptors);
    relay.terminate();
    relay.waitForFinished(3000);
    return lost == 0 && twice == 0 && outOfOrder == 0 && neverCleared == 0 && stray == 0 ? 0 : 1;
}
