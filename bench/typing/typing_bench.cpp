// Typing benchmark on X11: a mixed text (Devanagari, Latin, digits,
// punctuation, emoji) typed into xterm (`cat > file`) and into the Qt text
// window, by LinuxUtils and by `xdotool type --delay D`, in turn, run after
// run. Prints per run: characters wrong (edit distance between what was sent
// and what arrived), characters per second, and actual over nominal time.
// Run on an X display of its own: bench/typing/run.sh does that.
//
// The target "starved" is xterm at the lowest priority (nice 19) while every
// core is kept busy: it reads its key events late, long after the keyboard
// mapping that they need may have changed.
//
// Options: --runs N (5)  --chars N (2000)  --delays 5,25  --targets xterm,qt,starved
#include "linux_utils.h"
#include "typing.h"
#include "typing_targets.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using scriva::test::TypingTarget;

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

struct Result {
    int wrong;
    double charsPerSecond;
    double actualOverNominal;
};

Result measure(TypingTarget& target, const QString& text, int delayMs, bool ours, scriva::LinuxUtils& keyboard) {
    target.clear();
    target.focus();
    const int characters = int(text.toUcs4().size());
    QElapsedTimer clock;
    clock.start();
    if (ours) {
        scriva::test::run(keyboard.typeText(text, delayMs));
    } else {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
        xdotool.waitForFinished(-1);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const QString received = target.waitFor(text, 2000);
    return {editDistance(text, received), characters / seconds, seconds / (characters * delayMs / 1000.0)};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5, chars = 2000;
    QList<int> delays{5, 25};
    QStringList targets{QStringLiteral("xterm"), QStringLiteral("qt"), QStringLiteral("starved")};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs") runs = args[i + 1].toInt();
        else if (args[i] == "--chars") chars = args[i + 1].toInt();
        else if (args[i] == "--delays") {
            delays.clear();
            for (const QString& d : args[i + 1].split(u',')) delays << d.toInt();
        } else if (args[i] == "--targets") targets = args[i + 1].split(u',');
    }

    const QString text = mixedText(chars);
    scriva::LinuxUtils keyboard;
    if (keyboard.typingUnavailable()) {
        std::fprintf(stderr, "no X11 display for typing\n");
        return 1;
    }
    std::printf("text: %d characters, %lld UTF-16 units; %d runs per tool, delay and target\n", chars,
                static_cast<long long>(text.size()), runs);
    std::printf("%-9s %-8s %5s %3s %6s %8s %8s\n", "target", "tool", "delay", "run", "wrong", "chars/s", "act/nom");

    struct Key {
        QString target, tool;
        int delay;
        bool operator<(const Key& o) const { return std::tie(target, tool, delay) < std::tie(o.target, o.tool, o.delay); }
    };
    std::map<Key, std::vector<Result>> all;
    for (const QString& name : targets) {
        const bool starved = name == "starved";
        TypingTarget target(name == "qt" ? TypingTarget::Kind::QtWindow : TypingTarget::Kind::XTerm,
                            QStringLiteral(SCRIVA_TEXT_WINDOW), starved ? 19 : 0);
        std::optional<scriva::test::BusyCores> busy;
        if (starved) busy.emplace();
        if (!target.ready()) {
            std::fprintf(stderr, "%s did not start\n", qPrintable(name));
            return 1;
        }
        for (int delay : delays) {
            for (int run = 1; run <= runs; ++run) {
                for (bool ours : {true, false}) {
                    const QString tool = ours ? QStringLiteral("scriva") : QStringLiteral("xdotool");
                    const Result r = measure(target, text, delay, ours, keyboard);
                    all[{name, tool, delay}].push_back(r);
                    std::printf("%-9s %-8s %5d %3d %6d %8.1f %8.3f\n", qPrintable(name), qPrintable(tool), delay, run,
                                r.wrong, r.charsPerSecond, r.actualOverNominal);
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\nsummary (per target, tool and delay over %d runs)\n", runs);
    std::printf("%-9s %-8s %5s %10s %10s %9s %12s\n", "target", "tool", "delay", "wrong max", "wrong mean",
                "chars/s", "act/nom max");
    for (const auto& [key, results] : all) {
        int worst = 0;
        double wrongSum = 0, rateSum = 0, ratioMax = 0;
        for (const Result& r : results) {
            worst = std::max(worst, r.wrong);
            wrongSum += r.wrong;
            rateSum += r.charsPerSecond;
            ratioMax = std::max(ratioMax, r.actualOverNominal);
        }
        const double n = double(results.size());
        std::printf("%-9s %-8s %5d %10d %10.1f %9.1f %12.3f\n", qPrintable(key.target), qPrintable(key.tool), key.delay,
                    worst, wrongSum / n, rateSum / n, ratioMax);
    }
    return 0;
}
