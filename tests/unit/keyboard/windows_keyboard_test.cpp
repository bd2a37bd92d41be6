// WindowsUtils over a fake of its user32 calls: the layout guard's decisions,
// whether a key would land, and the key events typeText hands to SendInput.
// The real user32 layer runs under Wine (wine label).
#include "keyboard_output.h"
#include "windows_utils.h"

#include "log_capture.h"
#include "run_task.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using scriva::TypingBlock;
using scriva::win32::IntegrityLevel;
using scriva::win32::LayoutHandle;
using scriva::win32::ProcessId;
using scriva::win32::ThreadId;
using scriva::win32::WindowHandle;
namespace vk = scriva::win32::vk;

// The fake logs window handles in hex without a prefix, so this one appears as 1234 in the
// expected calls, while the thread below is logged in decimal as 77.
constexpr WindowHandle foreground = 0x1234;
constexpr ThreadId foregroundThread = 77;
constexpr ProcessId scrivaProcess = 400;
constexpr ProcessId foregroundProcess = 500;
// What the landing cases rely on is the order of these levels, low below medium below high below
// system, since a target is judged against our own level.
constexpr IntegrityLevel lowLevel = 0x1000, mediumLevel = 0x2000, highLevel = 0x3000, systemLevel = 0x4000;

// Records the layout and key calls as one line each; answers as set up. The
// landing queries are not recorded, and their answers default to a key that
// lands: another process's focused window at our level, no modifier held.
class FakeKeyboardApi : public scriva::win32::KeyboardApi {
public:
    // One log shared by all recorded calls, so comparing it checks their order as well as their
    // content. Tests clear it when only the calls after some point matter.
    QStringList calls;
    WindowHandle window = foreground;
    LayoutHandle layout = 0x04090409;
    // Layout names that load, with the handle each one gives. A test makes a load fail by erasing
    // its name.
    std::map<std::u16string, LayoutHandle> loadable{{u"00000409", 0x04090409}, {u"00004009", 0x40094009}};

    ProcessId windowOwner = foregroundProcess;
    bool threadFocused = true;
    std::optional<bool> elevated = false;
    std::map<ProcessId, IntegrityLevel> integrity{{scrivaProcess, mediumLevel}, {foregroundProcess, mediumLevel}};  // absent: refused
    // Virtual-key codes that report as down. A test may change the set while typing is under way,
    // as the Shift pause test does.
    std::set<int> keysHeld;
    // Sees each key event's line; false refuses the event (SendInput inserted nothing).
    std::function<bool(const QString&)> onKey;

    // The event is logged before onKey decides, so a refused event shows in calls too. Unit 0x0915
    // going down becomes "down 0915". With no hook set, every event is accepted.
    bool sendUnicodeKey(char16_t unit, bool keyUp) override {
        const QString line =
            QStringLiteral("%1 %2").arg(keyUp ? "up" : "down").arg(int(unit), 4, 16, QLatin1Char('0'));
        calls << line;
        return onKey ? onKey(line) : true;
    }
    WindowHandle foregroundWindow() override {
        calls << "foreground";
        return window;
    }
    // A null window is still logged, as "thread 0", and gives thread 0, which is what the guard
    // then asks the layout of.
    ThreadId windowThread(WindowHandle w) override {
        calls << QStringLiteral("thread %1").arg(w, 0, 16);
        return w == 0 ? 0 : foregroundThread;
    }
    // The answer is the same for whichever thread is asked; the log is what shows that the right
    // thread was asked.
    LayoutHandle keyboardLayout(ThreadId thread) override {
        calls << QStringLiteral("layout %1").arg(thread);
        return layout;
    }
    // The attempt is logged before the lookup, so failed loads are visible to the tests. An
    // unknown name gives 0, the failure value.
    LayoutHandle loadKeyboardLayout(const char16_t* name, unsigned flags) override {
        const std::u16string key(name);
        calls << QStringLiteral("load %1 %2").arg(QString::fromStdU16String(key)).arg(flags);
        const auto found = loadable.find(key);
        return found == loadable.end() ? 0 : found->second;
    }
    // The window is written unpadded and the layout padded to eight hex digits, so 0x1234 and
    // 0x04090409 give "request 1234 04090409".
    void requestInputLanguageChange(WindowHandle w, LayoutHandle l) override {
        calls << QStringLiteral("request %1 %2").arg(w, 0, 16).arg(l, 8, 16, QLatin1Char('0'));
    }

    ProcessId windowProcess(WindowHandle w) override { return w == 0 ? 0 : windowOwner; }
    ProcessId currentProcess() override { return scrivaProcess; }
    // Thread 0 has no focus whatever threadFocused says, so a test that sets window to 0 gets a
    // consistent picture without touching the flag.
    bool threadHasFocusOrActiveWindow(ThreadId thread) override { return thread != 0 && threadFocused; }
    bool keyDown(int virtualKey) override { return keysHeld.contains(virtualKey); }
    std::optional<bool> currentProcessElevated() override { return elevated; }
    // A process absent from the map gives nullopt, which stands for a level that could not be
    // read, as distinct from a low one.
    std::optional<IntegrityLevel> processIntegrityLevel(ProcessId process) override {
        const auto found = integrity.find(process);
        return found == integrity.end() ? std::nullopt : std::optional(found->second);
    }
};

// The key events among the calls (the landing check also looks at the foreground window).
QStringList keyEvents(const QStringList& calls) {
    // Order and repeats are kept, so a key-down that was refused and sent again appears once per
    // attempt.
    QStringList keys;
    for (const QString& call : calls) {
        if (call.startsWith("down ") || call.startsWith("up ")) keys << call;
    }
    return keys;
}

// The calls each first examination starts with: window, then its thread, then that thread's
// layout. An English layout ends the examination here.
const QStringList lookAtForeground{"foreground", "thread 1234", "layout 77"};
// Both loads are expected even when the first one succeeds; the first nonzero handle is then the
// one requested. The trailing 1 is the flags argument.
const QStringList loadBoth{"load 00000409 1", "load 00004009 1"};

// One row of the guard table. switched is both the expected result and whether the task has to
// wait, and calls is the complete log, not just a part of it.
struct GuardCase {
    const char* name;
    LayoutHandle foregroundLayout;
    bool usLoads;
    bool indiaLoads;
    bool switched;
    QStringList calls;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }


class GuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, ChecksTheForegroundLayoutOnce) {
    const GuardCase& c = GetParam();
    // The test keeps its own reference to the fake, so it can still change the answers and read
    // the log after the keyboard object has received it.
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
    // The clock started before the call, so this covers the whole settle after a switch. Without a
    // switch no duration is checked, because the task is ready at once.
    if (c.switched) {
        EXPECT_GE(clock.elapsed(), 100);
    }
    // Compared after the task has finished, so a call made during or after the wait would show up
    // as an extra entry.
    EXPECT_EQ(api->calls, c.calls);
}

// The rows follow the low byte of the handle: 0x04090409, 0x40094009 and 0xE0010409 all end in
// 0x09, which counts as English, while 0x04390439 ends in 0x39 and 0x044E044E in 0x4E and lead to
// a switch. When the first load fails the second handle is requested, and when both fail nothing
// is requested and the result is false.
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
    // An empty log lets the next check prove that a spent guard makes no recorded call at all.
    api->calls.clear();
    api->loadable = {{u"00000409", 0x04090409}};

    // The US layout would load now, so a guard that looked again would return true here. False,
    // ready at once and with no calls, shows that the failed attempt used up the check.
    auto spent = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(spent.isReady());
    EXPECT_FALSE(scriva::test::run(std::move(spent)));
    EXPECT_TRUE(api->calls.isEmpty());

    keyboard.resetKeyboardCheck();
    EXPECT_FALSE(keyboard.keyboardChecked());
    EXPECT_TRUE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
    // Only the US name was made loadable again, so its handle is the one requested.
    EXPECT_EQ(api->calls.last(), "request 1234 04090409");
}

// The check is marked as spent before the settle wait starts. A second caller arriving in that
// window therefore gets false at once instead of requesting another switch, and the first caller
// still gets its true.
TEST(Guard, SecondCallDuringTheSettleFindsItSpent) {
    auto api = std::make_shared<FakeKeyboardApi>();
    api->layout = 0x04390439;
    scriva::WindowsUtils keyboard(api);
    auto first = keyboard.switchKeyboardIfNecessary();
    // By now the first call has made its six calls (three looks, two loads, one request) and is
    // waiting, so the count must not grow afterwards.
    const qsizetype callsAfterFirst = api->calls.size();
    auto second = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(scriva::test::run(std::move(second)));
    EXPECT_TRUE(scriva::test::run(std::move(first)));
    EXPECT_EQ(api->calls.size(), callsAfterFirst);
}

// With window 0 the chain runs on zeros: thread 0, then the layout of thread 0, which Windows
// takes as the calling thread. The request goes to window 0, and the switch is still reported as
// done.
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
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::WindowsUtils>(api));
    QString text = QString::fromUtf8("क😀");
    // A lone high surrogate, with no low half after it. It has to go out as it stands, neither
    // dropped nor merged with the emoji before it.
    text.append(QChar(0xD83D));
    scriva::test::run(keyboard.typeText(text, 0));
    // The emoji is U+1F600, which UTF-16 stores as d83d de00, so it takes two down and up pairs.
    // The log is filtered because the landing check adds its own foreground entries between keys.
    EXPECT_EQ(keyEvents(api->calls), (QStringList{"down 0915", "up 0915", "down d83d", "up d83d", "down de00", "up de00",
                                       "down d83d", "up d83d"}));
}

// One row of the landing table. setUp changes a fake that would otherwise let keys land, and an
// empty block means typing is allowed.
struct LandingCase {
    const char* name;
    std::function<void(FakeKeyboardApi&)> setUp;
    std::optional<TypingBlock> block;
};
void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class LandingTable : public ::testing::TestWithParam<LandingCase> {};

TEST_P(LandingTable, SaysWhyAKeyWouldNotLand) {
    const LandingCase& c = GetParam();
    auto api = std::make_shared<FakeKeyboardApi>();
    c.setUp(*api);
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::WindowsUtils>(api));
    EXPECT_EQ(keyboard.typingBlocked(), c.block);
}

// The key is captured by value because the returned function runs later, when the test body calls
// setUp.
auto hold(int key) {
    return [key](FakeKeyboardApi& api) { api.keysHeld.insert(key); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandingTable,
    ::testing::Values(
        LandingCase{"AllClear", [](FakeKeyboardApi&) {}, std::nullopt},
        LandingCase{"NoForegroundWindow", [](FakeKeyboardApi& api) { api.window = 0; }, TypingBlock::NoFocus},
        LandingCase{"NeitherFocusNorActiveWindow", [](FakeKeyboardApi& api) { api.threadFocused = false; },
                    TypingBlock::NoFocus},
        LandingCase{"ScrivasOwnWindow", [](FakeKeyboardApi& api) { api.windowOwner = scrivaProcess; },
                    TypingBlock::OwnWindow},
        // The own window is named even when our thread shows no focus or a key is held.
        LandingCase{"ScrivasOwnWindowWithoutFocusAndCtrlHeld",
                    [](FakeKeyboardApi& api) {
                        api.windowOwner = scrivaProcess;
                        api.threadFocused = false;
                        api.keysHeld.insert(vk::control);
                    },
                    TypingBlock::OwnWindow},
        LandingCase{"ElevatedTarget", [](FakeKeyboardApi& api) { api.integrity[foregroundProcess] = highLevel; },
                    TypingBlock::ElevatedTarget},
        LandingCase{"SystemTarget", [](FakeKeyboardApi& api) { api.integrity[foregroundProcess] = systemLevel; },
                    TypingBlock::ElevatedTarget},
        LandingCase{"TargetLevelRefused", [](FakeKeyboardApi& api) { api.integrity.erase(foregroundProcess); },
                    TypingBlock::ElevatedTarget},
        LandingCase{"ElevatedTargetWithShiftHeld",
                    [](FakeKeyboardApi& api) {
                        // Both reasons hold at once. The elevation is the one named, since
                        // releasing Shift would not make the key land.
                        api.integrity[foregroundProcess] = highLevel;
                        api.keysHeld.insert(vk::shift);
                    },
                    TypingBlock::ElevatedTarget},
        // Keys go down to a sandboxed (low) window, and across equal levels.
        LandingCase{"LowerTarget", [](FakeKeyboardApi& api) { api.integrity[foregroundProcess] = lowLevel; },
                    std::nullopt},
        LandingCase{"BothHighWithoutElevation",
                    [](FakeKeyboardApi& api) {
                        api.integrity[scrivaProcess] = highLevel;
                        api.integrity[foregroundProcess] = highLevel;
                    },
                    std::nullopt},
        // An elevated Scriva reaches every window, even one whose level it cannot read.
        LandingCase{"ScrivaElevated",
                    [](FakeKeyboardApi& api) {
                        // The target's system level is above our own high level, so a plain
                        // comparison would block here. Being elevated settles the answer before
                        // the levels matter.
                        api.elevated = true;
                        api.integrity[scrivaProcess] = highLevel;
                        api.integrity[foregroundProcess] = systemLevel;
                    },
                    std::nullopt},
        LandingCase{"ScrivaElevatedTargetRefused",
                    [](FakeKeyboardApi& api) {
                        api.elevated = true;
                        api.integrity.erase(foregroundProcess);
                    },
                    std::nullopt},
        // Unreadable, our own level counts as medium: a medium window still takes keys.
        LandingCase{"OwnLevelRefused", [](FakeKeyboardApi& api) { api.integrity.erase(scrivaProcess); },
                    std::nullopt},
        LandingCase{"ShiftHeld", hold(vk::shift), TypingBlock::ModifierHeld},
        LandingCase{"CtrlHeld", hold(vk::control), TypingBlock::ModifierHeld},
        LandingCase{"AltOrAltGrHeld", hold(vk::alt), TypingBlock::ModifierHeld},
        LandingCase{"LeftWindowsKeyHeld", hold(vk::leftWindows), TypingBlock::ModifierHeld},
        LandingCase{"RightWindowsKeyHeld", hold(vk::rightWindows), TypingBlock::ModifierHeld}),
    [](const auto& param) { return std::string(param.param.name); });

// The elevation answer is kept per foreground window and process, and a
// different one is looked at afresh.
TEST(Landing, AnotherForegroundWindowOrProcessIsExaminedAfresh) {
    auto api = std::make_shared<FakeKeyboardApi>();
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::WindowsUtils>(api));
    api->integrity[600] = highLevel;
    // This first query fills the remembered answer for window 0x1234 of process 500, which the
    // later steps must not reuse wrongly.
    EXPECT_EQ(keyboard.typingBlocked(), std::nullopt);

    api->window = 0x5678;
    api->windowOwner = 600;
    EXPECT_EQ(keyboard.typingBlocked(), TypingBlock::ElevatedTarget);

    api->window = foreground;
    api->windowOwner = foregroundProcess;
    EXPECT_EQ(keyboard.typingBlocked(), std::nullopt);

    // The same window handle, now of another process (handles are reused).
    api->windowOwner = 600;
    // Only the owner changed since the last query, so an answer remembered by window handle alone
    // would still say that keys land.
    EXPECT_EQ(keyboard.typingBlocked(), TypingBlock::ElevatedTarget);
}

// A Shift held after the first character pauses typing until it is released,
// and a key-down that SendInput refuses is sent again: the text arrives
// exactly, and the refusal is reported once per text, without the text.
TEST(WindowsTyping, PausesWhileShiftIsHeldAndResendsARefusedKey) {
    auto api = std::make_shared<FakeKeyboardApi>();
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::WindowsUtils>(api));
    QStringList pauses;
    const auto heard = [&](std::optional<TypingBlock> block) {
        // Each report becomes one entry: the number of the block when typing pauses, or "on" when
        // it resumes.
        pauses << (block ? QString::number(int(*block)) : QStringLiteral("on"));
    };
    QElapsedTimer held;
    // Two refusals and then success, which makes three key-downs for the same letter.
    int refusals = 2;
    api->onKey = [&](const QString& line) {
        // Shift goes down once the first character is complete, so the pause falls between
        // characters and not inside a down and up pair.
        if (line == "up 090b") {
            api->keysHeld.insert(vk::shift);
            held.start();
            // The release comes from a timer, so it can only happen if the typing task returns to
            // the event loop while it waits.
            QTimer::singleShot(250, [&] { api->keysHeld.clear(); });
        }
        if (line == "down 0061" && refusals > 0) {
            --refusals;
            return false;
        }
        return true;
    };
    scriva::test::LogCapture log;

    scriva::test::run(keyboard.typeText(QString::fromUtf8("ऋa"), 0, heard));
    EXPECT_GE(held.elapsed(), 250);
    // No 0061 event appears while Shift is held. After the release, two key-downs are refused and
    // the third is accepted, and its key-up follows just once.
    EXPECT_EQ(keyEvents(api->calls),
              (QStringList{"down 090b", "up 090b", "down 0061", "down 0061", "down 0061", "up 0061"}));
    // Two refusals in a row give one report, and there is no "on" between the Shift pause and the
    // refusal, because no key had landed in between.
    EXPECT_EQ(pauses, (QStringList{QString::number(int(TypingBlock::ModifierHeld)),
                                   QString::number(int(TypingBlock::KeysRefused)), "on"}));
    EXPECT_EQ(log.linesStartingWith("SendInput").size(), 1);

    // The next text reports its own refusal.
    refusals = 1;
    scriva::test::run(keyboard.typeText(QStringLiteral("a"), 0));
    EXPECT_EQ(log.linesStartingWith("SendInput").size(), 2);
    // Neither the character itself nor its hex code may reach the log, since either would give
    // away what was typed.
    EXPECT_FALSE(log.anyLineContains(QString(QChar(0x090B))) || log.anyLineContains("090b"));
}

}  // namespace
