// The first frame's pause, counted from the window's opening: what is left of it, and
// the first frame that takes it.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/first_pause.h"
#include "headless_gui.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// One moment within the pause: passed is the time since it began, negative when the beginning
// still lies ahead, and left is the whole milliseconds expected.
struct LeftCase {
    const char* name;
    microseconds passed;
    uint32_t left;
};

class PauseLeft : public testing::TestWithParam<LeftCase> {};

TEST_P(PauseLeft, IsWhatThePauseStillLastsRoundedUp) {
    // The clock is read once and used for both ends, so the time passed is exact however slowly
    // the test runs.
    const PauseClock::time_point now = PauseClock::now();
    EXPECT_EQ(pauseLeftMs(500, now - GetParam().passed, now), GetParam().left);
}

// After 120.4 ms of 500 there are 379.6 left, rounded up to 380. A beginning 5 ms ahead would
// leave 505, but the result never exceeds the pause.
INSTANTIATE_TEST_SUITE_P(Gui, PauseLeft, testing::Values(
    LeftCase{"JustBegun", microseconds(0), 500},
    LeftCase{"PartOfAMillisecondCountsNone", microseconds(999), 500},
    LeftCase{"Partly", microseconds(120'400), 380},
    LeftCase{"AlmostOver", microseconds(499'999), 1},
    LeftCase{"Over", microseconds(500'000), 0},
    LeftCase{"Overrun", microseconds(2'000'000), 0},
    LeftCase{"BeginsLater", microseconds(-5'000), 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PauseLeft, WithoutABeginningIsTheWholePause) {
    EXPECT_EQ(pauseLeftMs(500, std::nullopt, PauseClock::now()), 500u);
}

class FirstPause : public FakeLinkTest {
protected:
    MonitorState state{link};
    HeadlessGui gui{state};
    test_support::ConsoleCapture console;
};

// The time the window spent before its first frame is part of the pause.
TEST_F(FirstPause, TheFirstFrameSleepsWhatIsLeftOfThePauseThenListsThePorts) {
    // With 200 ms gone, at most 300 of the 500 remain. The test's own running time shortens the
    // sleep further, so only its bounds can be checked.
    state.firstPauseFrom = PauseClock::now() - milliseconds(200);
    gui.frame();
    ASSERT_EQ(platform.sleeps().size(), 1u);
    EXPECT_LE(platform.sleeps()[0], 300u);
    EXPECT_GT(platform.sleeps()[0], 0u);
    EXPECT_FALSE(state.refreshPending) << "the ports are listed after the pause";
    gui.frames(2);
    EXPECT_EQ(platform.sleeps().size(), 1u) << "the pause comes once";
}

TEST_F(FirstPause, AWindowThatTookLongerThanThePauseListsThePortsAtOnce) {
    // 600 ms exceed the pause, and then not even a sleep of zero is asked of the platform.
    state.firstPauseFrom = PauseClock::now() - milliseconds(600);
    gui.frame();
    EXPECT_TRUE(platform.sleeps().empty());
    EXPECT_FALSE(state.refreshPending) << "the ports are listed at once";
}

}  // namespace
