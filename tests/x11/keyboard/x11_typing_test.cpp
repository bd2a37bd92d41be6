// LinuxUtils typing into real programs on a private X server: xterm running
// `cat > file` and a small Qt text window. What arrives must be exactly what
// was typed, and the keyboard mapping must be back as it was afterwards.
#include "linux_utils.h"
#include "typing_targets.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <vector>

namespace {

using scriva::test::TypingTarget;

// A connection held for the whole run: an X server resets itself (keyboard
// mapping included) when its last client leaves, which would both refuse the
// next connection and hide a mapping that was not put back.
class DisplayKeeper : public ::testing::Environment {
public:
    void SetUp() override { display = XOpenDisplay(nullptr); }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    static inline Display* display = nullptr;
};
[[maybe_unused]] auto* const displayKeeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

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
        s_keyboard = new scriva::LinuxUtils();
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
    static inline scriva::LinuxUtils* s_keyboard = nullptr;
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

TEST(X11Keyboard, TwoTextsAtOnceBothArriveWhole) {
    // Calls are not serialised; interleaving is the caller's business, but no
    // character may be lost or changed while two texts share the keycodes.
    TypingTarget target(TypingTarget::Kind::QtWindow, QStringLiteral(SCRIVA_TEXT_WINDOW));
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.focus());
    const auto mappingBefore = keyboardMapping();
    {
        scriva::LinuxUtils keyboard;
        const QString first = QString::fromUtf8("नमस्ते दुनिया 😀 ");
        const QString second = QString::fromUtf8("hello ज्ञान world ");
        auto a = keyboard.typeText(first, 3);
        auto b = keyboard.typeText(second, 4);
        scriva::test::run(std::move(a));
        scriva::test::run(std::move(b));
        const QString received = target.waitFor(QString(first.size() + second.size(), u'?'), 1500);
        QString sortedReceived = received;
        QString sortedExpected = first + second;
        std::sort(sortedReceived.begin(), sortedReceived.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_TRUE(sortedReceived == sortedExpected) << "received: " << received.toStdString();
    }
    // Destroying the keyboard puts the mapping back at once.
    EXPECT_EQ(keyboardMapping(), mappingBefore);
}

// A receiving program that gets no CPU for a while reads its key events late,
// each with the keyboard mapping of the moment it reads it: xterm at the
// lowest priority while every core is busy must still get every character.
TEST(X11Keyboard, ATargetThatReadsItsKeysLateStillGetsExactlyWhatWasTyped) {
    scriva::LinuxUtils keyboard;
    const QString text = mixedText() + mixedText();
    {
        SCOPED_TRACE("nice 19 with every core busy");
        TypingTarget target(TypingTarget::Kind::XTerm, QStringLiteral(SCRIVA_TEXT_WINDOW), 19);
        ASSERT_TRUE(target.ready());
        ASSERT_TRUE(target.focus());
        scriva::test::BusyCores busy(60);
        scriva::test::run(keyboard.typeText(text, 2));
        EXPECT_EQ(target.waitFor(text).toStdString(), text.toStdString());
    }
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
