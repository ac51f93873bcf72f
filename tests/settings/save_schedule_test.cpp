// When the settings are written: at most once a second, each change written at last.
#include <gtest/gtest.h>

#include "settings/save_schedule.h"

namespace {

using settings::SaveSchedule;

TEST(SaveSchedule, NothingChangedIsNeverDue) {
    SaveSchedule schedule;
    EXPECT_FALSE(schedule.writeDue(0));
    EXPECT_EQ(schedule.secondsUntilDue(100), SaveSchedule::kNever);
}

TEST(SaveSchedule, AtMostOneWriteASecondAndTheLastChangeWritten) {
    // Each step: a change or not at `at`, then whether a write is due then and how long
    // the caller may wait for it.
    const struct {
        double at;
        bool change;
        bool due;
        double wait;
    } steps[] = {
        {10.0, true, true, 0.0},                     // the first change: at once
        {10.2, true, false, 0.8},                    // within the second: waits for its end
        {10.7, true, false, 0.3},                    // more changes: still one write
        {11.0, false, true, 0.0},                    // the second has passed
        {20.0, false, false, SaveSchedule::kNever},  // nothing since
        {20.0, true, true, 0.0},
    };
    SaveSchedule schedule;
    for (const auto& step : steps) {
        if (step.change) schedule.noteChange();
        EXPECT_EQ(schedule.writeDue(step.at), step.due) << "at " << step.at;
        const double wait = schedule.secondsUntilDue(step.at);
        if (step.wait == SaveSchedule::kNever) {
            EXPECT_EQ(wait, SaveSchedule::kNever) << "at " << step.at;
        } else {
            EXPECT_NEAR(wait, step.wait, 1e-9) << "at " << step.at;
        }
        if (schedule.writeDue(step.at)) schedule.written(step.at);
    }
}

}  // namespace
