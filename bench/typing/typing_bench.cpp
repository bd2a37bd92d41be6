// Typing benchmark on X11: LinuxUtils (Scriva's keyboard output) typing and
// pasting, and `xdotool type --delay D`, side by side. All put the same mixed text
// (Devanagari, Latin, digits, punctuation, emoji) into real programs, in
// turn, run after run, at each delay D (milliseconds per character). Prints
// per run, and at the end per target and delay with the three side by
// side (pasting takes no delay: it runs at each D all the same): characters wrong (edit distance between what was sent and what
// arrived), characters per second, and actual over nominal time (nominal:
// characters × D; at D = 0 there is none, shown as "-"). Run on an X display
// of its own with IBus running: bench/typing/run.sh does both.
//
// Targets:
//   xterm    xterm running `cat > file` on a raw terminal.
//   qt       the Qt text window.
//   gtk      a GTK 3 text view whose keys go through IBus with the Hindi
//            InScript engine (m17n:hi:inscript), which turns the letters and
//            digits of a US keyboard into Devanagari. xdotool types ASCII by
//            its own keysyms, which the engine converts: wrong characters
//            from xdotool there are what a user would get, not a fault here.
//   starved  xterm at the lowest priority (nice 19) while every core is kept
//            busy: it reads its key events late, long after the keyboard
//            mapping that they need may have changed.
//   stopped  xterm stopped (SIGSTOP) for 1.5 s twice while the keys arrive,
//            and continued after each; the typing goes on meanwhile. Each
//            tool types the text and right after it a second one (Cyrillic,
//            Greek, Odia, Kannada, Malayalam) with characters the first
//            lacks, so that the keyboard map must change while keys of the
//            first may be unread; the two count as one text. The stops are
//            spread evenly over the nominal time where it has room for
//            them; otherwise they come back to back from the first key.
// Only gtk gets an input method: the others start without the IBus
// variables (XMODIFIERS, GTK_IM_MODULE, QT_IM_MODULE), so their keys go
// straight to them.
//
// Each Scriva run types with a LinuxUtils of its own, dropped once the
// target has all it will get: every run, Scriva's or xdotool's, starts from
// the display's own keyboard map.
//
// Options: --runs N (5)  --chars N (2000)  --delays 0,5,25
//          --targets xterm,qt,gtk,starved,stopped
#include "keyboard_output.h"
#include "linux_utils.h"
#include "typing_targets.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using scriva::test::TypingTarget;
using namespace std::chrono_literals;

int codePoints(const QString& text) { return int(text.toUcs4().size()); }

// A deterministic mixed text of exactly `count` characters (surrogate pairs count once).
QString mixedText(int count) {
    const QStringList devanagari = QString::fromUtf8(
        "नमस्ते आज मौसम बहुत अच्छा है क्षत्रिय ज्ञान श्रीमान् द्वार हिन्दी स्त्री महाराष्ट्र पुणे "
        "ज्ञानेश्वर विद्यालय प्रधानमंत्री कृषि उत्पादन स्वास्थ्य शिक्षा भारत सरकार")
                                       .split(u' ');
    const QStringList latin = QStringLiteral(
        "the quick brown fox jumps over lazy dog Scriva types every character exactly Hello World")
                                  .split(u' ');
    const QStringList emoji = QString::fromUtf8("😀 🙏 👍 🎉 🇮🇳 ❤️ 🚀 ✅").split(u' ');
    const QStringList punctuation = {",", ".", "!", "?", ";", ":", "-", "(", ")", "\"", "'", "@", "#", "%", "&", "।"};
    QRandomGenerator random(20240601);
    QString text;
    auto length = [](const QString& s) { return s.toUcs4().size(); };
    while (length(text) < count) {
        const int kind = int(random.bounded(10));
        QString word;
        if (kind < 4) word = devanagari[int(random.bounded(devanagari.size()))];
        else if (kind < 7) word = latin[int(random.bounded(latin.size()))];
        else if (kind < 8) word = QString::number(random.bounded(100000));
        else if (kind < 9) word = emoji[int(random.bounded(emoji.size()))];
        else word = punctuation[int(random.bounded(punctuation.size()))];
        text += word + u' ';
    }
    QList<uint> codePoints = text.toUcs4();
    codePoints.resize(count);
    if (codePoints.last() == 0xFE0F || codePoints.last() == 0x200D) codePoints.last() = u'.';
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size());
}

// Levenshtein distance over code points.
int editDistance(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    std::vector<int> previous(static_cast<std::size_t>(y.size()) + 1), current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int substitute = previous[std::size_t(j - 1)] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[std::size_t(j)] = std::min({substitute, previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return previous.back();
}

// A deterministic text of exactly `count` characters in scripts that
// mixedText() has none of (only the space is shared).
QString otherText(int count) {
    const QStringList words = QString::fromUtf8(
        "Привет мир сегодня хорошая погода Γειά σου κόσμε καλημέρα θάλασσα ଓଡ଼ିଆ ଭାଷା ಕನ್ನಡ ನಮಸ್ಕಾರ "
        "മലയാളം നന്ദി")
                                  .split(u' ');
    QRandomGenerator random(20240602);
    QString text;
    while (codePoints(text) < count) text += words[int(random.bounded(words.size()))] + u' ';
    QList<uint> points = text.toUcs4();
    points.resize(count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// Stops a program twice for 1.5 s, from its construction on, on a thread
// of its own, so that the typing goes on meanwhile. The stops are spread
// evenly over `span` (the nominal typing time) where it has room for them;
// otherwise the first comes 20 ms after the start and the second 200 ms
// after the first ends. The destructor waits until the plan is done, and
// leaves the program running.
class Stops {
public:
    Stops(pid_t pid, std::chrono::milliseconds span) : m_pid(pid) {
        constexpr std::chrono::milliseconds stop = 1500ms;
        const std::chrono::milliseconds gap = (span - 2 * stop) / 3;
        const auto start = std::chrono::steady_clock::now();
        const auto firstStop = start + std::max<std::chrono::milliseconds>(20ms, gap);
        const auto secondStop = firstStop + stop + std::max<std::chrono::milliseconds>(200ms, gap);
        const std::vector<std::pair<std::chrono::steady_clock::time_point, int>> plan{
            {firstStop, SIGSTOP}, {firstStop + stop, SIGCONT}, {secondStop, SIGSTOP}, {secondStop + stop, SIGCONT}};
        m_thread = std::thread([pid, plan] {
            for (const auto& [at, signal] : plan) {
                std::this_thread::sleep_until(at);
                ::kill(pid, signal);
            }
        });
    }
    ~Stops() {
        m_thread.join();
        ::kill(m_pid, SIGCONT);
    }
    Stops(const Stops&) = delete;
    Stops& operator=(const Stops&) = delete;

private:
    pid_t m_pid;
    std::thread m_thread;
};

enum class Tool { Scriva, Paste, Xdotool };
constexpr Tool kTools[] = {Tool::Scriva, Tool::Paste, Tool::Xdotool};

const char* toolName(Tool tool) {
    switch (tool) {
    case Tool::Scriva: return "scriva";
    case Tool::Paste: return "paste";
    case Tool::Xdotool: return "xdotool";
    }
    return "";
}

struct Result {
    int wrong;
    double charsPerSecond;
    std::optional<double> actualOverNominal;  // none at delay 0
};

struct Target {
    QString name;
    std::unique_ptr<TypingTarget> program;
    bool starved = false;
    bool stopped = false;
};

// Types texts one right after the other into target and measures them as one.
Result measure(Target& target, const QStringList& texts, int delayMs, Tool tool) {
    if (!target.program->clear()) throw std::runtime_error("the target " + target.name.toStdString() + " was not emptied");
    if (!target.program->focus()) throw std::runtime_error("the target " + target.name.toStdString() + " took no focus");
    const QString expected = texts.join(QString());
    const int characters = codePoints(expected);
    const std::chrono::milliseconds nominal(qint64(characters) * delayMs);
    // Generous bounds: a stuck run ends the benchmark, it does not hang it.
    const std::chrono::milliseconds limit = 4 * nominal + 60s;
    std::optional<scriva::test::BusyCores> busy;
    if (target.starved) busy.emplace(int(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + 60);
    std::optional<scriva::KeyboardOutput> keyboard;
    if (tool != Tool::Xdotool) keyboard.emplace(std::make_unique<scriva::LinuxUtils>());
    if (tool == Tool::Paste) keyboard->setTextInsertion(scriva::TextInsertion::Paste);

    double seconds = 0;
    {
        std::optional<Stops> stops;
        QElapsedTimer clock;
        if (target.stopped) stops.emplace(static_cast<pid_t>(target.program->processId()), nominal);
        clock.start();
        for (const QString& text : texts) {
            if (keyboard) {
                scriva::test::run(keyboard->typeText(text, delayMs), limit);
            } else {
                QProcess xdotool;
                xdotool.start(QStringLiteral("xdotool"),
                              {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
                if (!xdotool.waitForFinished(int(limit.count())) || xdotool.exitCode() != 0)
                    throw std::runtime_error("xdotool type failed: " + xdotool.readAllStandardError().toStdString());
            }
        }
        seconds = double(clock.nsecsElapsed()) / 1e9;
    }  // the stops are over: the program reads again
    const QString received = target.program->waitFor(expected, 3000);
    std::optional<double> ratio;
    if (delayMs > 0) ratio = seconds / (double(nominal.count()) / 1000.0);
    return {editDistance(expected, received), characters / seconds, ratio};
}

// The engine is live in the target: the key k, pressed as a user would
// (its own keycode), arrives as क, InScript's letter on that key. A program
// connects to IBus a while after its window is up: tried again for 20 s.
bool inputMethodIsLive(TypingTarget& target) {
    const QString ka = QString::fromUtf8("क");
    QElapsedTimer timer;
    timer.start();
    do {
        if (!target.clear()) return false;
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("k")});
        if (target.waitFor(ka, 2000) == ka) return target.clear();
        scriva::test::spin(500ms);
    } while (timer.elapsed() < 20000);
    return false;
}

// The IBus variables from with-ibus.sh, kept away from all but the gtk target.
const QList<QByteArray> inputMethodVariables{"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE"};

Target startTarget(const QString& name, const std::map<QByteArray, QByteArray>& inputMethod) {
    Target target{name, nullptr, name == "starved", name == "stopped"};
    if (name == "gtk") {
        if (!inputMethod.contains("GTK_IM_MODULE"))
            throw std::runtime_error("the gtk target needs IBus running (bench/typing/run.sh starts it)");
        for (const auto& [variable, value] : inputMethod) qputenv(variable.constData(), value);
        target.program = std::make_unique<TypingTarget>(TypingTarget::Kind::GtkTextView, QString());
        for (const QByteArray& variable : inputMethodVariables) qunsetenv(variable.constData());
    } else {
        const auto kind = name == "qt" ? TypingTarget::Kind::QtWindow : TypingTarget::Kind::XTerm;
        target.program = std::make_unique<TypingTarget>(kind, QStringLiteral(SCRIVA_TEXT_WINDOW), target.starved ? 19 : 0);
    }
    if (!target.program->ready()) throw std::runtime_error(name.toStdString() + " did not start");
    if (!target.program->focus()) throw std::runtime_error(name.toStdString() + " took no focus");
    if (name == "gtk" && !inputMethodIsLive(*target.program))
        throw std::runtime_error("the IBus engine m17n:hi:inscript is not live in the GTK text view (k did not give क)");
    return target;
}

QString ratioText(const std::optional<double>& ratio) {
    return ratio ? QString::number(*ratio, 'f', 3) : QStringLiteral("-");
}

int benchmark(const QStringList& args) {
    int runs = 5, chars = 2000;
    QList<int> delays{0, 5, 25};
    const QStringList known{QStringLiteral("xterm"), QStringLiteral("qt"), QStringLiteral("gtk"),
                            QStringLiteral("starved"), QStringLiteral("stopped")};
    QStringList targets = known;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) throw std::runtime_error("option " + args[i].toStdString() + " needs a value");
        if (args[i] == "--runs") runs = args[i + 1].toInt();
        else if (args[i] == "--chars") chars = args[i + 1].toInt();
        else if (args[i] == "--delays") {
            delays.clear();
            for (const QString& d : args[i + 1].split(u',')) delays << d.toInt();
        } else if (args[i] == "--targets") targets = args[i + 1].split(u',');
        else throw std::runtime_error("unknown option " + args[i].toStdString());
    }
    for (const QString& name : targets) {
        if (!known.contains(name))
            throw std::runtime_error("unknown target " + name.toStdString() + " (known: " +
                                     known.join(u',').toStdString() + ")");
    }
    if (runs < 1 || chars < 1) throw std::runtime_error("--runs and --chars must be positive");

    std::map<QByteArray, QByteArray> inputMethod;
    for (const QByteArray& variable : inputMethodVariables) {
        if (qEnvironmentVariableIsSet(variable.constData())) inputMethod[variable] = qgetenv(variable.constData());
        qunsetenv(variable.constData());
    }
    if (scriva::LinuxUtils().typingUnavailable()) throw std::runtime_error("no X11 display for typing");

    const QString text = mixedText(chars);
    const QString second = otherText(std::max(20, chars / 4));
    std::printf("text: %d characters, %lld UTF-16 units (stopped: then %d more, in other scripts); "
                "%d runs per target, delay and tool\n",
                chars, static_cast<long long>(text.size()), codePoints(second), runs);
    std::printf("%-8s %-8s %5s %3s %6s %9s %8s\n", "target", "tool", "delay", "run", "wrong", "chars/s", "act/nom");
    std::fflush(stdout);

    std::map<std::tuple<QString, int, Tool>, std::vector<Result>> all;
    for (const QString& name : targets) {
        Target target = startTarget(name, inputMethod);
        const QStringList texts = target.stopped ? QStringList{text, second} : QStringList{text};
        for (int delay : delays) {
            for (int run = 1; run <= runs; ++run) {
                for (Tool tool : kTools) {
                    const Result r = measure(target, texts, delay, tool);
                    all[{name, delay, tool}].push_back(r);
                    std::printf("%-8s %-8s %5d %3d %6d %9.1f %8s\n", qPrintable(name), toolName(tool), delay, run,
                                r.wrong, r.charsPerSecond,
                                qPrintable(ratioText(r.actualOverNominal)));
                    std::fflush(stdout);
                }
            }
        }
    }

    std::printf("\nsummary over %d runs each: wrong characters (edit distance; worst / mean), characters per\n"
                "second (mean), actual over nominal time (worst; - at delay 0); ideal/s = 1000 / delay\n",
                runs);
    std::printf("%-8s %5s %7s | %-35s | %-35s | %s\n", "", "", "", "scriva (LinuxUtils)", "scriva, pasting",
                "xdotool type --delay");
    std::printf("%-8s %5s %7s | %15s %9s %9s | %15s %9s %9s | %15s %9s %9s\n", "target", "delay", "ideal/s",
                "wrong max/mean", "chars/s", "act/nom", "wrong max/mean", "chars/s", "act/nom", "wrong max/mean",
                "chars/s", "act/nom");
    for (const QString& name : targets) {
        for (int delay : delays) {
            QString line = QString::asprintf("%-8s %5d %7s |", qPrintable(name), delay,
                                             delay > 0 ? qPrintable(QString::number(1000.0 / delay, 'f', 1)) : "-");
            for (Tool tool : kTools) {
                const std::vector<Result>& results = all[{name, delay, tool}];
                int worst = 0;
                double wrongSum = 0, rateSum = 0;
                std::optional<double> ratioWorst;
                for (const Result& r : results) {
                    worst = std::max(worst, r.wrong);
                    wrongSum += r.wrong;
                    rateSum += r.charsPerSecond;
                    if (r.actualOverNominal) ratioWorst = std::max(ratioWorst.value_or(0.0), *r.actualOverNominal);
                }
                const double n = double(results.size());
                line += QString::asprintf(" %6d / %6.1f %9.1f %9s %s", worst, wrongSum / n, rateSum / n,
                                          qPrintable(ratioText(ratioWorst)), tool != Tool::Xdotool ? "|" : "");
            }
            while (line.endsWith(u' ')) line.chop(1);
            std::printf("%s\n", qPrintable(line));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return benchmark(app.arguments());
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "typing benchmark: %s\n", error.what());
        return 1;
    }
}
