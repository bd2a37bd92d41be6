// Centring the main window on the display that holds the pointer.
#include "centring.h"

#include <gtest/gtest.h>

namespace scriva {
namespace {

// Takes the fields in the order the tables below list them; a nullopt work area means the display
// reports none.
Display display(QString id, QRectF bounds, std::optional<QRectF> workArea, bool primary) {
    Display d;
    d.id = std::move(id);
    d.bounds = bounds;
    d.workArea = workArea;
    d.primary = primary;
    return d;
}

// Primary 1920x1080 with a 40 px task bar at the bottom; a second display to
// its right; a third to its left, at negative coordinates, reporting no work area.
const QList<Display> kDisplays = {
    display("primary", {0, 0, 1920, 1080}, QRectF(0, 0, 1920, 1040), true),
    display("right", {1920, 0, 1280, 1024}, QRectF(1920, 30, 1280, 994), false),
    display("left", {-1280, 0, 1280, 1024}, std::nullopt, false),
};

struct Case {
    const char* name;
    QPointF pointer;
    QPointF expected;  // for a 550 x 450 window
};

class CentringTest : public ::testing::TestWithParam<Case> {};

// The position is the work area's corner plus half the space left over. On the primary display
// that is (1920 - 550) / 2 = 685 and (1040 - 450) / 2 = 295; on the right one 1920 + 365 = 2285
// and 30 + 272 = 302.
TEST_P(CentringTest, CentresOnTheWorkAreaOfThePointersDisplay) {
    const Case& c = GetParam();
    const std::optional<QPointF> position = centredPosition({550, 450}, kDisplays, c.pointer);
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->x(), c.expected.x()) << c.name;
    EXPECT_DOUBLE_EQ(position->y(), c.expected.y()) << c.name;
}

// A display includes its left edge but not its right one: x = 1920 belongs to the right display,
// and x = 3200 (1920 + 1280) to none, which falls back to the primary.
INSTANTIATE_TEST_SUITE_P(
    Pointers, CentringTest,
    ::testing::Values(
        Case{"on the primary display", {100, 100}, {685, 295}},
        Case{"on a secondary display, below its top bar", {2500, 900}, {2285, 302}},
        Case{"outside every display: the primary", {5000, -300}, {685, 295}},
        Case{"on a display without a work area: its full area", {-10, 500}, {-915, 287}},
        Case{"on the edge two displays share: the one it starts", {1920, 10}, {2285, 302}},
        Case{"on the far right edge of the last display: outside", {3200, 10}, {685, 295}}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = param.param.name;
        for (char& ch : name) {
            // GoogleTest accepts only letters, digits and underscores in these names. The cast
            // matters because isalnum() is undefined for negative values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(CentringTest, WithoutAPrimaryDisplayFallsBackToTheFirst) {
    const QList<Display> displays = {display("a", {0, 0, 1000, 800}, std::nullopt, false),
                                     display("b", {1000, 0, 1000, 800}, std::nullopt, false)};
    // The pointer is on neither display. The first gives (1000 - 550) / 2 = 225 and (800 - 450) /
    // 2 = 175; the second would have given x = 1225.
    EXPECT_EQ(centredPosition({550, 450}, displays, {-50, -50}), QPointF(225, 175));
}

TEST(CentringTest, AnEmptyWorkAreaCountsAsNone) {
    // The optional does hold a value here, an empty rectangle. Centring on it would put the window
    // at (-275, -225), partly off the display.
    const QList<Display> displays = {display("a", {0, 0, 1000, 800}, QRectF(), true)};
    EXPECT_EQ(centredPosition({550, 450}, displays, {10, 10}), QPointF(225, 175));
}

TEST(CentringTest, NoDisplayGivesNoPosition) {
    EXPECT_FALSE(centredPosition({550, 450}, {}, {10, 10}).has_value());
}

}  // namespace
}  // namespace scriva
