// WindowsUtils over a fake of its user32 calls: the layout guard's decisions
// and the key events typeText hands to SendInput. The real user32 layer runs
// under Wine (wine label).
#include "windows_utils.h"

#include "run_task.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

using scriva::win32::LayoutHandle;
using scriva::win32::ThreadId;
using scriva::win32::WindowHandle;

constexpr WindowHandle foreground = 0x1234;
constexpr ThreadId foregroundThread = 77;

// Records every call as one line; answers as set up.
class FakeKeyboardApi : public scriva::win32::KeyboardApi {
public:
    QStringList calls;
    WindowHandle window = foreground;
    LayoutHandle layout = 0x04090409;
    std::map<std::u16string, LayoutHandle> loadable{{u"00000409", 0x04090409}, {u"00004009", 0x40094009}};

    bool sendUnicodeKey(char16_t unit, bool keyUp) override {
        calls << QStringLiteral("%1 %2").arg(keyUp ? "up" : "down").arg(int(unit), 4, 16, QLatin1Char('0'));
        return true;
    }
    WindowHandle foregroundWindow() override {
        calls << "foreground";
        return window;
    }
    ThreadId windowThread(WindowHandle w) override {
        calls << QStringLiteral("thread %1").arg(w, 0, 16);
        return w == foreground ? foregroundThread : 0;
    }
    LayoutHandle keyboardLayout(ThreadId thread) override {
        calls << QStringLiteral("layout %1").arg(thread);
        return layout;
    }
    LayoutHandle loadKeyboardLayout(const char16_t* name, unsigned flags) override {
        const std::u16string key(name);
        calls << QStringLiteral("load %1 %2").arg(QString::fromStdU16String(key)).arg(flags);
        const auto found = loadable.find(key);
        return found == loadable.end() ? 0 : found->second;
    }
    void requestInputLanguageChange(WindowHandle w, LayoutHandle l) override {
        calls << QStringLiteral("request %1 %2").arg(w, 0, 16).arg(l, 8, 16, QLatin1Char('0'));
    }
};

const QStringList lookAtForeground{"foreground", "thread 1234", "layout 77"};
const QStringList loadBoth{"load 00000409 1", "load 00004009 1"};

struct GuardCase {
    const char* name;
    LayoutHandle foregroundLayout;
    bool usLoads;
    bool indiaLoads;
    bool switched;
    QStringList calls;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }


class GuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, ChecksTheForegroundLayoutOnce) {
    const GuardCase& c = GetParam();
    auto api = std::make_shared<FakeKeyboardApi>();
    api->layout = c.foregroundLayout;
    if (!c.usLoads) api->loadable.erase(u"00000409");
    if (!c.indiaLoads) api->loadable.erase(u"00004009");
    scriva::WindowsUtils keyboard(api);
    EXPECT_FALSE(keyboard.keyboardChecked());

    QElapsedTimer clock;
    clock.start();
    auto task = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(keyboard.keyboardChecked());  // spent before any wait
    EXPECT_EQ(task.isReady(), !c.switched);   // only a switch waits
    EXPECT_EQ(scriva::test::run(std::move(task)), c.switched);
    if (c.switched) {
        EXPECT_GE(clock.elapsed(), 100);
    }
    EXPECT_EQ(api->calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardTable,
    ::testing::Values(
        GuardCase{"EnglishUs", 0x04090409, true, true, false, lookAtForeground},
        GuardCase{"EnglishIndia", 0x40094009, true, true, false, lookAtForeground},
        // Only the low 8 bits count: an IME handle over an English language id is English.
        GuardCase{"EnglishIdInImeHandle", 0xE0010409, true, true, false, lookAtForeground},
        GuardCase{"Hindi", 0x04390439, true, true, true, lookAtForeground + loadBoth + QStringList{"request 1234 04090409"}},
        GuardCase{"Marathi", 0x044E044E, true, true, true, lookAtForeground + loadBoth + QStringList{"request 1234 04090409"}},
        GuardCase{"FirstLoadFails", 0x04390439, false, true, true, lookAtForeground + loadBoth + QStringList{"request 1234 40094009"}},
        GuardCase{"BothLoadsFail", 0x04390439, false, false, false, lookAtForeground + loadBoth}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Guard, SpentUntilResetThenExaminesAgain) {
    auto api = std::make_shared<FakeKeyboardApi>();
    api->layout = 0x04390439;
    api->loadable.clear();  // neither loads: false, spent
    scriva::WindowsUtils keyboard(api);
    EXPECT_FALSE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
    api->calls.clear();
    api->loadable = {{u"00000409", 0x04090409}};

    auto spent = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(spent.isReady());
    EXPECT_FALSE(scriva::test::run(std::move(spent)));
    EXPECT_TRUE(api->calls.isEmpty());

    keyboard.resetKeyboardCheck();
    EXPECT_FALSE(keyboard.keyboardChecked());
    EXPECT_TRUE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
    EXPECT_EQ(api->calls.last(), "request 1234 04090409");
}

TEST(Guard, SecondCallDuringTheSettleFindsItSpent) {
    auto api = std::make_shared<FakeKeyboardApi>();
    api->layout = 0x04390439;
    scriva::WindowsUtils keyboard(api);
    auto first = keyboard.switchKeyboardIfNecessary();
    const qsizetype callsAfterFirst = api->calls.size();
    auto second = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(scriva::test::run(std::move(second)));
    EXPECT_TRUE(scriva::test::run(std::move(first)));
    EXPECT_EQ(api->calls.size(), callsAfterFirst);
}

TEST(Guard, WithoutForegroundWindowUsesOwnThreadsLayoutAndStillReports) {
    auto api = std::make_shared<FakeKeyboardApi>();
    api->window = 0;
    api->layout = 0x04390439;
    scriva::WindowsUtils keyboard(api);
    EXPECT_TRUE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
    EXPECT_EQ(api->calls, (QStringList{"foreground", "thread 0", "layout 0"} + loadBoth +
                           QStringList{"request 0 04090409"}));
}

TEST(WindowsTyping, EachUnitGoesToSendInputAsKeyDownThenKeyUp) {
    auto api = std::make_shared<FakeKeyboardApi>();
    scriva::WindowsUtils keyboard(api);
    QString text = QString::fromUtf8("क😀");
    text.append(QChar(0xD83D));
    scriva::test::run(keyboard.typeText(text, 0));
    EXPECT_EQ(api->calls, (QStringList{"down 0915", "up 0915", "down d83d", "up d83d", "down de00", "up de00",
                                       "down d83d", "up d83d"}));
}

}  // namespace
