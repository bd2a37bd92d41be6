// The recording keyboard that screen tests type into: it must behave like the
// real keyboards where the screens can tell (typing in progress, the guard's
// armed/spent flag and its settle), or screen tests would pass against a lie.
#include "recording_keyboard.h"

#include "run_task.h"
#include "typing.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(RecordingKeyboard, RecordsTheRealTypingRoutine) {
    scriva::test::RecordingKeyboard keyboard;
    auto task = keyboard.typeText(QString::fromUtf8("a😀"), 10);
    EXPECT_TRUE(keyboard.typing());
    EXPECT_EQ(keyboard.typeCalls(), 1);
    scriva::test::run(std::move(task));
    EXPECT_FALSE(keyboard.typing());
    EXPECT_EQ(keyboard.typedText(), QString::fromUtf8("a😀"));
    ASSERT_EQ(keyboard.events().size(), 6u);
    EXPECT_TRUE(keyboard.events()[0].down);
    EXPECT_FALSE(keyboard.events()[1].down);
    EXPECT_GE(keyboard.events()[2].atMs - keyboard.events()[1].atMs, 10);  // the pause after 'a'
    EXPECT_THROW(scriva::test::run(keyboard.typeText("xy", std::nan(""))), scriva::InvalidTypingSpeed);
    EXPECT_EQ(keyboard.typedText(), QString::fromUtf8("a😀x"));
}

TEST(RecordingKeyboard, GuardIsArmedSpentAndSettlesLikeTheRealOne) {
    scriva::test::RecordingKeyboard keyboard;
    keyboard.setSwitchResult(true);
    QElapsedTimer clock;
    clock.start();
    auto first = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(keyboard.keyboardChecked());
    auto second = keyboard.switchKeyboardIfNecessary();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(scriva::test::run(std::move(second)));
    EXPECT_TRUE(scriva::test::run(std::move(first)));
    EXPECT_GE(clock.elapsed(), 100);
    keyboard.resetKeyboardCheck();
    keyboard.setSwitchResult(false);
    EXPECT_FALSE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
    EXPECT_EQ(keyboard.guardCalls(), 3);
}

}  // namespace
