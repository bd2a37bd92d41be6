// LinuxUtils refuses to type where synthesised keys cannot reach the user's
// windows: a Wayland session, or no X display at all.
#include "keyboard_output.h"
#include "linux_utils.h"

#include "run_task.h"

#include <gtest/gtest.h>

namespace {

// One session as the environment describes it. A null value means the variable is not set at all,
// which differs from set but empty.
struct Environment {
    const char* name;
    const char* waylandDisplay;
    const char* sessionType;
    const char* display;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const Environment& c, std::ostream* os) { *os << c.name; }


// Environment variables belong to the whole process, so the old values are read before the case's
// own are put in place.
class LinuxUnavailable : public ::testing::TestWithParam<Environment> {
protected:
    void SetUp() override {
        m_saved = {qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY")};
        set("WAYLAND_DISPLAY", GetParam().waylandDisplay);
        set("XDG_SESSION_TYPE", GetParam().sessionType);
        set("DISPLAY", GetParam().display);
    }
    void TearDown() override {
        qputenv("WAYLAND_DISPLAY", m_saved[0]);
        qputenv("XDG_SESSION_TYPE", m_saved[1]);
        qputenv("DISPLAY", m_saved[2]);
    }
    // qputenv cannot express "not set", so null takes the other branch.
    static void set(const char* name, const char* value) {
        if (value) qputenv(name, value);
        else qunsetenv(name);
    }

private:
    // Kept in the order WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY; reading them back relies on
    // that order.
    std::array<QByteArray, 3> m_saved;
};

// LinuxUtils is created here, after SetUp has changed the environment. Typing fails with an
// exception once the task runs, while the layout check just answers false.
TEST_P(LinuxUnavailable, RefusesWithTheWaylandTexts) {
    scriva::KeyboardOutput keyboard(std::make_unique<scriva::LinuxUtils>());
    const auto reason = keyboard.typingUnavailable();
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(reason->titleKey, "linux_wayland_title");
    EXPECT_EQ(reason->contentKey, "linux_wayland_content");
    EXPECT_THROW(scriva::test::run(keyboard.typeText("abc", 0)), scriva::TypingUnavailableError);
    EXPECT_FALSE(scriva::test::run(keyboard.switchKeyboardIfNecessary()));
}

// The last case names a display with no server behind it, so a set DISPLAY alone must not count as
// usable.
INSTANTIATE_TEST_SUITE_P(
    Sessions, LinuxUnavailable,
    ::testing::Values(
        // Wayland wins even with DISPLAY set (XWayland); the x11 tests check it with a live display.
        Environment{"WaylandDisplaySet", "wayland-0", nullptr, ":0"},
        Environment{"WaylandSessionType", nullptr, "wayland", ":0"},
        Environment{"NoDisplay", nullptr, "x11", nullptr},
        Environment{"DisplayNotThere", nullptr, "x11", ":4242"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
