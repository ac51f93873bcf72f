/*
 * Turns what is owed (settle frames, a content frame, a timed change) into one due time, and
 * counts it off as frames are drawn.
 */
#include "app/frame_schedule.h"

#include <algorithm>

namespace {

constexpr int kFallbackHertz = 60;

}  // namespace

FrameSchedule::FrameSchedule(double refreshPeriod, double contentPeriod)
    : refreshPeriod_(refreshPeriod), contentPeriod_(std::max(refreshPeriod, contentPeriod)) {}

void FrameSchedule::noteChange() { framesOwed_ = 1 + kSettleFrames; }

double FrameSchedule::dueAt() const {
    double due = timedChangeAt_;
    if (framesOwed_ > 0) due = std::min(due, lastFrameAt_ + refreshPeriod_);
    if (contentOwed_) due = std::min(due, lastFrameAt_ + contentPeriod_);
    // Holds a timed change to the refresh limit too: last frame at 10.0, period 0.02, change at
    // 10.005 gives 10.02. Before the first frame lastFrameAt_ is minus infinity, so a noted change
    // is due at once.
    return std::max(due, lastFrameAt_ + refreshPeriod_);
}

bool FrameSchedule::frameDue(double now) const { return now >= dueAt(); }

void FrameSchedule::frameDrawn(double now) {
    lastFrameAt_ = now;
    if (framesOwed_ > 0) --framesOwed_;
    contentOwed_ = false;
    if (now >= timedChangeAt_) timedChangeAt_ = kNever;
}

double FrameSchedule::secondsUntilDue(double now) const {
    const double due = dueAt();
    if (due == kNever) return kNever;
    return std::max(0.0, due - now);
}

double refreshPeriodOf(int hertz) { return 1.0 / (hertz > 0 ? hertz : kFallbackHertz); }
