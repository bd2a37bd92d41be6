// LinuxUtils typing into real programs on a private X server: xterm running
// `cat > file` and a small Qt text window, also while they read their keys
// late. What arrives must be exactly what was typed, and the keyboard mapping
// must be back as it was afterwards, even after copies that were killed.
#include "keyboard_output.h"
#include "linux_utils.h"
#include "typing_targets.h"
#include "x11/connection.h"
#include "x11/error_trap.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

#include <signal.h>

// X11 last: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "display_keeper.h"

namespace {

using scriva::test::TypingTarget;

// The whole core keyboard mapping, to compare before and after.
std::vector<KeySym> keyboardMapping() {
    Display* display = DisplayKeeper::display;
    if (!display) return {};
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    const int count = maxKeycode - minKeycode + 1;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    std::vector<KeySym> mapping(syms, syms + count * perKeycode);
    XFree(syms);
    return mapping;
}

struct TextCase {
    const char* name;
    QString text;
    double speed;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Enough distinct characters to need several keyboard mapping batches.
QString mixedText() {
    return QString::fromUtf8(
        "आज का मौसम बहुत अच्छा है, तापमान 27°C है। Weather today: sunny & warm (27°C)! "
        "क्षत्रिय ज्ञान श्री द्वार त्र्य हृदय 😀🙏🏽👩‍💻🇮🇳 "
        "Quick brown fox #42 jumps @ 09:15 — «ok» ñ ü ß € ½ "
        "मराठी: महाराष्ट्र, पुणे, ज्ञानेश्वर। தமிழ் বাংলা ગુજરાતી ਪੰਜਾਬੀ ");
}

class X11Typing : public ::testing::TestWithParam<TextCase> {
protected:
    static void SetUpTestSuite() {
        s_originalMapping = new std::vector<KeySym>(keyboardMapping());
        s_keyboard = new scriva::KeyboardOutput(std::make_unique<scriva::LinuxUtils>());
        s_xterm = new TypingTarget(TypingTarget::Kind::XTerm, QStringLiteral(SCRIVA_TEXT_WINDOW));
        s_qtWindow = new TypingTarget(TypingTarget::Kind::QtWindow, QStringLiteral(SCRIVA_TEXT_WINDOW));
    }
    static void TearDownTestSuite() {
        delete s_xterm;
        delete s_qtWindow;
        delete s_keyboard;
        delete s_originalMapping;
    }

    static inline std::vector<KeySym>* s_originalMapping = nullptr;
    static inline scriva::KeyboardOutput* s_keyboard = nullptr;
    static inline TypingTarget* s_xterm = nullptr;
    static inline TypingTarget* s_qtWindow = nullptr;
};

TEST_P(X11Typing, ArrivesExactlyAndTheMappingComesBack) {
    ASSERT_FALSE(s_originalMapping->empty());
    ASSERT_FALSE(s_keyboard->typingUnavailable().has_value());
    for (TypingTarget* target : {s_xterm, s_qtWindow}) {
        SCOPED_TRACE(target->name().toStdString());
        ASSERT_TRUE(target->ready());
        target->clear();
        ASSERT_TRUE(target->focus());
        scriva::test::run(s_keyboard->typeText(GetParam().text, GetParam().speed));
        EXPECT_EQ(target->waitFor(GetParam().text).toStdString(), GetParam().text.toStdString());
        // Put back a while after the last text, while the keyboard lives on.
        EXPECT_TRUE(scriva::test::spinUntil([] { return keyboardMapping() == *s_originalMapping; },
                                            std::chrono::seconds(2)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, X11Typing,
    ::testing::Values(
        TextCase{"Ascii", QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 "
                                         "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ "),
                 5},
        TextCase{"DevanagariConjuncts", QString::fromUtf8("क्षत्रिय ज्ञान श्रीमान् द्वार हिन्दी स्त्री त्र्यंबक "), 5},
        TextCase{"Emoji", QString::fromUtf8("😀 🙏🏽 👩‍💻 🇮🇳 ❤️ "), 5},
        TextCase{"MixedAtFullSpeed", mixedText(), 0},
        TextCase{"MixedAtFiveMs", mixedText(), 5}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(X11Keyboard, TwoTextsAtOnceArriveWholeOneAfterTheOther) {
    // Two texts asked for at once (a session that ended still typing, and the
    // next one's first text) take turns: neither is mixed into the other.
    TypingTarget target(TypingTarget::Kind::QtWindow, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    const auto mappingBefore = keyboardMapping();
    {
        scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
        const QString first = QString::fromUtf8("नमस्ते दुनिया 😀 ");
        const QString second = QString::fromUtf8("hello ज्ञान world ");
        auto a = keyboard.typeText(first, 3);
        auto b = keyboard.typeText(second, 4);
        scriva::test::run(std::move(a));
        scriva::test::run(std::move(b));
        EXPECT_EQ(target.waitFor(first + second).toStdString(), (first + second).toStdString());
    }
    // Destroying the keyboard puts the mapping back at once.
    EXPECT_EQ(keyboardMapping(), mappingBefore);
}

// Programs that read their keys late: stopped for 1.5 s twice while the keys
// arrive, or at the lowest priority while every core is busy. Each gets two
// texts back to back, the second with characters the first did not have, so
// the keyboard map must change between them while the first text's keys may
// still be unread.
struct LateCase {
    const char* name;
    TypingTarget::Kind target;
    bool stopped;  // else starved
    double speed;
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateReader : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateReader, GetsExactlyWhatWasTyped) {
    const LateCase& c = GetParam();
    TypingTarget target(c.target, QStringLiteral(SCRIVA_TEXT_WINDOW), c.stopped ? 0 : 19);
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    const QString first = mixedText();
    const QString second = QString::fromUtf8("Привет мир Γειά σου κόσμε ଓଡ଼ିଆ ಕನ್ನಡ മലയാളം ");
    std::optional<scriva::test::BusyCores> busy;
    if (!c.stopped) busy.emplace(60);
    // Stops and goes on at fixed times from the first key, whatever the typing does meanwhile.
    const pid_t pid = static_cast<pid_t>(target.processId());
    std::vector<std::unique_ptr<QTimer>> stops;
    for (int round = 0; c.stopped && round < 2; ++round) {
        for (const auto& [at, signal] : {std::pair{20 + 1600 * round, SIGSTOP}, std::pair{1520 + 1600 * round, SIGCONT}}) {
            auto timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [pid, sig = signal] { ::kill(pid, sig); });
            timer->start(at);
            stops.push_back(std::move(timer));
        }
    }
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
    scriva::test::run(keyboard.typeText(first, c.speed));
    scriva::test::run(keyboard.typeText(second, c.speed));
    scriva::test::spinUntil([&] { return std::none_of(stops.begin(), stops.end(), [](const auto& t) { return t->isActive(); }); },
                            std::chrono::seconds(10));
    ::kill(pid, SIGCONT);
    EXPECT_EQ(target.waitFor(first + second, 5000).toStdString(), (first + second).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LateReader,
    ::testing::Values(LateCase{"StoppedXtermAtFiveMs", TypingTarget::Kind::XTerm, true, 5},
                      LateCase{"StoppedXtermAtFullSpeed", TypingTarget::Kind::XTerm, true, 0},
                      LateCase{"StoppedQtWindowAtFullSpeed", TypingTarget::Kind::QtWindow, true, 0},
                      LateCase{"StarvedXtermAtFiveMs", TypingTarget::Kind::XTerm, false, 5},
                      LateCase{"StarvedXtermAtFullSpeed", TypingTarget::Kind::XTerm, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// Caps Lock must not change the case of typed letters, and is on again afterwards.
TEST(X11Keyboard, CapsLockChangesNothingAndStaysOn) {
    TypingTarget target(TypingTarget::Kind::XTerm, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    auto capsLocked = [] {
        XkbStateRec state{};
        XkbGetState(DisplayKeeper::display, XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    };
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    ASSERT_TRUE(capsLocked());
    const QString text = QStringLiteral("Hello World, abc XYZ ñ ß é ");
    {
        scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
        scriva::test::run(keyboard.typeText(text, 2));
        EXPECT_EQ(target.waitFor(text).toStdString(), text.toStdString());
        // Put back when the text ends, through another connection than this test's.
        EXPECT_TRUE(scriva::test::spinUntil(capsLocked, std::chrono::seconds(2)));
    }
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    EXPECT_FALSE(capsLocked());
}

// A copy killed while it types leaves its keycodes mapped and claimed; the
// next copy takes them back, types exactly, and leaves the map as it found it.
TEST(X11Keyboard, CopiesKilledWhileTypingLeaveNothingThatBreaksTheNext) {
    TypingTarget target(TypingTarget::Kind::QtWindow, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    const auto mappingBefore = keyboardMapping();
    for (int kill = 0; kill < 3; ++kill) {
        QProcess child;
        child.start(QStringLiteral(SCRIVA_TYPIST_CHILD));
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "kill " << kill;
        target.clear();
        ASSERT_TRUE(scriva::test::spinUntil([&] { return target.received().size() > 3; }, std::chrono::seconds(10)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(5000);
    }
    EXPECT_NE(keyboardMapping(), mappingBefore);  // what the killed copies left
    {
        scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
        ASSERT_FALSE(keyboard.typingUnavailable().has_value());
        const QString text = mixedText();
        target.clear();
        scriva::test::run(keyboard.typeText(text, 0));
        EXPECT_EQ(target.waitFor(text).toStdString(), text.toStdString());
    }
    EXPECT_EQ(keyboardMapping(), mappingBefore);
}

// Windows close at any moment, so X errors are a normal answer: inside a
// trap they are noted, never Xlib's default handler that ends the process;
// another connection's errors still reach the handler from before.
TEST(X11Keyboard, XErrorsAreTrappedPerConnection) {
    static int outsideErrors = 0;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return ++outsideErrors, 0; });
    Display* typist = XOpenDisplay(nullptr);
    ASSERT_NE(typist, nullptr);
    const Window closed = XCreateSimpleWindow(typist, DefaultRootWindow(typist), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(typist, closed);
    {
        scriva::x11::ErrorTrap outer(typist);
        {
            scriva::x11::ErrorTrap inner(typist);
            XWindowAttributes attributes;
            XGetWindowAttributes(typist, closed, &attributes);
            EXPECT_TRUE(inner.failed());
            XMapWindow(DisplayKeeper::display, closed);  // another connection's error
            XSync(DisplayKeeper::display, False);
        }
        EXPECT_FALSE(outer.failed());
        XMapWindow(typist, closed);  // read back by the outer trap
        EXPECT_TRUE(outer.failed());
    }
    EXPECT_EQ(outsideErrors, 1);
    XCloseDisplay(typist);
    XSetErrorHandler(previous);
}

// The keyboard listens on the root window (programs answer its pings there),
// so every window another program moves sends it an event. They are read as
// they come, while nothing is typed too: after 20,000 moves the connection
// holds none of them, and the next text's landing check has no backlog to
// work through on the UI thread.
TEST(X11Keyboard, EventsAreReadWhileIdleAndLeaveNoBacklog) {
    scriva::LinuxUtils keyboard;
    ASSERT_FALSE(keyboard.typingUnavailable().has_value());
    const std::shared_ptr<scriva::x11::Connection> connection = keyboard.connection();
    ASSERT_TRUE(connection);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // moved by its program alone, not by a window manager
    const Window mover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 20, 20, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(other, mover);
    XSync(other, False);
    constexpr int moves = 20000;
    int seen = 0;
    const int handler = connection->addEventHandler([&](const XEvent& event) {
        if (event.type == ConfigureNotify && event.xconfigure.window == mover) ++seen;
    });
    for (int i = 1; i <= moves; ++i) XMoveWindow(other, mover, i % 200, i % 150);
    XSync(other, False);

    EXPECT_TRUE(scriva::test::spinUntil([&] { return seen == moves; }, std::chrono::seconds(30)))
        << seen << " of " << moves << " moves read";
    EXPECT_EQ(XEventsQueued(connection->display(), QueuedAfterReading), 0);
    connection->removeEventHandler(handler);
    XDestroyWindow(other, mover);
    XCloseDisplay(other);
}

TEST(X11Keyboard, WaylandSessionIsRefusedEvenWithADisplay) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    scriva::LinuxUtils keyboard;
    qunsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(keyboard.typingUnavailable().has_value());
    EXPECT_EQ(keyboard.typingUnavailable()->titleKey, "linux_wayland_title");
    EXPECT_FALSE(scriva::LinuxUtils().typingUnavailable().has_value());
}

}  // namespace
