// When the loop draws: only after a change, with the frames that settle it, and never
// faster than the display refreshes.
#include <gtest/gtest.h>

#include "app/frame_schedule.h"

namespace {

// Both periods are passed to each schedule in seconds: the refresh period first, then the pace for
// new text.
constexpr double kPeriod = 1.0 / 60;

// Draws every frame that comes due from `from` on, a period apart; how many there were.
int drawUntilIdle(FrameSchedule& schedule, double from) {
    int frames = 0;
    // The cap of 100 ends the loop for a schedule that never comes to rest, so the count then
    // fails the caller's check instead of hanging the run.
    for (double now = from; schedule.frameDue(now) && frames < 100; now += kPeriod) {
        schedule.frameDrawn(now);
        ++frames;
    }
    return frames;
}

TEST(FrameSchedule, NothingIsDrawnUntilSomethingChanges) {
    FrameSchedule schedule(kPeriod, kPeriod);
    EXPECT_FALSE(schedule.frameDue(0.0));
    EXPECT_EQ(schedule.secondsUntilDue(0.0), FrameSchedule::kNever);
}

TEST(FrameSchedule, AChangeIsShownThenSettledThenTheLoopRests) {
    FrameSchedule schedule(kPeriod, kPeriod);
    schedule.noteChange();
    EXPECT_EQ(schedule.secondsUntilDue(5.0), 0.0);
    EXPECT_EQ(drawUntilIdle(schedule, 5.0), 1 + FrameSchedule::kSettleFrames);
    EXPECT_EQ(schedule.secondsUntilDue(6.0), FrameSchedule::kNever);
}

TEST(FrameSchedule, ChangesComingFasterThanTheDisplayWaitForItsNextRefresh) {
    FrameSchedule schedule(kPeriod, kPeriod);
    schedule.noteChange();
    schedule.frameDrawn(1.0);
    schedule.noteChange();
    EXPECT_FALSE(schedule.frameDue(1.0 + kPeriod / 2));
    // The last frame was at 1.0, so the next may come one period later; with a quarter of it gone,
    // three quarters remain, 12.5 ms at 60 Hz.
    EXPECT_NEAR(schedule.secondsUntilDue(1.0 + kPeriod / 4), kPeriod * 3 / 4, 1e-9);
    EXPECT_TRUE(schedule.frameDue(1.0 + kPeriod));
}

TEST(FrameSchedule, ATimedChangeIsDrawnWhenItsTimeComes) {
    FrameSchedule schedule(kPeriod, kPeriod);
    schedule.noteTimedChange(2.5);
    EXPECT_FALSE(schedule.frameDue(2.4));
    EXPECT_NEAR(schedule.secondsUntilDue(2.0), 0.5, 1e-9);
    EXPECT_TRUE(schedule.frameDue(2.5));
    schedule.frameDrawn(2.5);
    // 3.0 is many periods after the frame at 2.5, so pacing cannot be what holds the frame back:
    // no change and no settle frame may be left over.
    EXPECT_FALSE(schedule.frameDue(3.0)) << "drawn once, it is spent";
}

TEST(FrameSchedule, NewTextAloneIsOneFrameAtTheContentPace) {
    FrameSchedule schedule(kPeriod, 2 * kPeriod);
    schedule.noteContentChange();
    // The one frame is drawn at 1.0, and the times below count from it.
    EXPECT_EQ(drawUntilIdle(schedule, 1.0), 1) << "no settle frames for text";
    schedule.noteContentChange();
    EXPECT_FALSE(schedule.frameDue(1.0 + kPeriod));
    // Text may be drawn again two periods after 1.0, so one period is still to wait here.
    EXPECT_NEAR(schedule.secondsUntilDue(1.0 + kPeriod), kPeriod, 1e-9);
    EXPECT_TRUE(schedule.frameDue(1.0 + 2 * kPeriod));
}

TEST(FrameSchedule, InputKeepsTheDisplaysRateWhileTextComes) {
    FrameSchedule schedule(kPeriod, 2 * kPeriod);
    schedule.noteContentChange();
    schedule.frameDrawn(1.0);
    schedule.noteContentChange();
    // Both kinds of change are pending now and the shorter wait decides: due at 1.0 plus one
    // period, where text alone would wait for two.
    schedule.noteChange();
    EXPECT_TRUE(schedule.frameDue(1.0 + kPeriod));
}

TEST(FrameSchedule, TheRefreshRateSetsThePeriodAndAnUnknownOneIs60Hz) {
    EXPECT_DOUBLE_EQ(refreshPeriodOf(144), 1.0 / 144);
    EXPECT_DOUBLE_EQ(refreshPeriodOf(0), 1.0 / 60);
}

}  // namespace
