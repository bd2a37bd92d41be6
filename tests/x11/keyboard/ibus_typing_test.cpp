// LinuxUtils typing into programs whose keys go through a real Indic input
// method: IBus with the Hindi InScript engine (m17n:hi:inscript), which turns
// the letters of a US keyboard into Devanagari (k gives क, H gives फ, 1 gives
// १). Whatever the engine does to keys typed by hand, a dictated text must
// arrive exactly as it was dictated. Runs under tests/fixtures/x11/with-ibus.sh.
//
// The two targets reach the engine differently. The GTK text view translates
// each key event to a keysym as it reads it and asks IBus about the keysym.
// xterm hands the key event (its keycode) to IBus's XIM server, which
// translates the keycode itself; a key the engine leaves alone is handed back,
// and xterm translates its keycode once more. So there a keycode's mapping
// must hold until two programs have read it, and xterm sleeps, waiting for
// the XIM server, in between.
#include "keyboard_output.h"
#include "linux_utils.h"
#include "typing_targets.h"

#include "qt_printers.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <optional>
#include <tuple>

namespace {

using scriva::test::TypingTarget;
using namespace std::chrono_literals;

// Where two texts part, by code point, for the failure message.
std::string firstDifference(const QString& expected, const QString& received) {
    const QList<uint> want = expected.toUcs4();
    const QList<uint> got = received.toUcs4();
    qsizetype i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    const auto describe = [](const QList<uint>& text, qsizetype at) {
        if (at >= text.size()) return QStringLiteral("the end");
        const char32_t code = text[at];
        return QStringLiteral("U+%1 \"%2\"")
            .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'),
                 QString::fromUcs4(&code, 1));
    };
    return QStringLiteral("first difference at character %1: expected %2, received %3")
        .arg(i)
        .arg(describe(want, i), describe(got, i))
        .toStdString();
}

// The input method is live in the target: the key k, pressed as a user would
// (its own keycode, through xdotool), arrives as क, InScript's letter on that
// key. Without this a dead engine would let every text through untouched and
// the typing checks below pass for nothing. A program connects to IBus some
// time after its window is up, and until then k arrives as k: tried again
// for a bounded time.
::testing::AssertionResult inputMethodIsLive(TypingTarget& target) {
    const QString ka = QString::fromUtf8("क");
    QString got;
    QElapsedTimer timer;
    timer.start();
    do {
        if (!target.clear())
            return ::testing::AssertionFailure()
                   << "the " << target.name().toStdString() << " was not emptied";
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("k")});
        got = target.waitFor(ka, 2000);
        if (got == ka) {
            if (!target.clear())
                return ::testing::AssertionFailure()
                       << "the " << target.name().toStdString() << " was not emptied";
            return ::testing::AssertionSuccess();
        }
        scriva::test::spin(500ms);
    } while (timer.elapsed() < 20000);
    return ::testing::AssertionFailure()
           << "the input method is not live in the " << target.name().toStdString()
           << ": the key k gave \"" << got.toStdString()
           << "\", not \"क\" (U+0915); IBus must run with the engine m17n:hi:inscript "
           << "(tests/fixtures/x11/with-ibus.sh)";
}

struct TargetCase {
    const char* name;
    TypingTarget::Kind kind;
};
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

const auto targets =
    ::testing::Values(TargetCase{"GtkTextView", TypingTarget::Kind::GtkTextView},
                      TargetCase{"XTermThroughXim", TypingTarget::Kind::XTermIbusXim});

struct TextCase {
    const char* name;
    QString text;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

QString mixedText() {
    return QString::fromUtf8("नमस्ते, आज मौसम अच्छा है। Hello world 123 मी जाणार आहे 😀");
}

// Starts the target, checks that the engine is live in it, types text and
// expects exactly text to arrive. starved: while the text is typed and read,
// the target runs at the lowest priority and every core is kept busy.
void typeThroughTheInputMethod(TypingTarget::Kind kind, const QString& text, bool starved) {
    TypingTarget target(kind, QString());
    ASSERT_TRUE(target.ready()) << "the " << target.name().toStdString() << " did not start";
    ASSERT_TRUE(target.focus());
    ASSERT_TRUE(inputMethodIsLive(target));

    scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
    ASSERT_FALSE(keyboard.typingUnavailable().has_value());
    std::optional<scriva::test::BusyCores> busyCores;
    if (starved) {
        ASSERT_TRUE(target.setNiceness(19));
        busyCores.emplace(120);
    }
    scriva::test::run(keyboard.typeText(text, 5), 90s);
    // ibus-daemon and the engine (for xterm, the XIM server too) stand
    // between a key and the target: a generous silence before giving up.
    const QString received = target.waitFor(text, 10000);
    EXPECT_EQ(received, text) << firstDifference(text, received);
}

class IbusTyping : public ::testing::TestWithParam<std::tuple<TargetCase, TextCase>> {};

TEST_P(IbusTyping, ArrivesExactlyAsTyped) {
    const auto& [targetCase, textCase] = GetParam();
    typeThroughTheInputMethod(targetCase.kind, textCase.text, false);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, IbusTyping,
    ::testing::Combine(
        targets,
        ::testing::Values(
            // Characters the engine has no key for: it lets them through as they come.
            TextCase{"DevanagariAndEmoji", QString::fromUtf8("नमस्ते आज मौसम अच्छा है। मी जाणार आहे 😀")},
            // Latin letters and digits too, which InScript puts Devanagari on.
            TextCase{"MixedScripts", mixedText()})),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

// A program at the lowest priority while every core is busy reads its keys
// late, each translated with the keyboard mapping of the moment it reads it;
// the engine, behind it, gets them later still. Every key must still arrive,
// as the character it was sent for. (Not xterm through XIM: IBus's XIM path
// loses keys of a client starved like this even when they are pressed on the
// keyboard's own keycodes, with xdotool.)
TEST(IbusTypingStarved, TheGtkTextViewStillGetsExactlyWhatWasTyped) {
    typeThroughTheInputMethod(TypingTarget::Kind::GtkTextView, mixedText(), true);
}

}  // namespace
