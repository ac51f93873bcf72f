#include "app/frame_schedule.h"

#include <algorithm>

namespace {

constexpr int kFallbackHertz = 60;

}  // namespace

void FrameSchedule::noteChange() { framesOwed_ = 1 + kSettleFrames; }

bool FrameSchedule::frameDue(double now) const {
    const bool wanted = framesOwed_ > 0 || now >= timedChangeAt_;
    return wanted && now >= lastFrameAt_ + refreshPeriod_;
}

void FrameSchedule::frameDrawn(double now) {
    lastFrameAt_ = now;
    if (framesOwed_ > 0) --framesOwed_;
    if (now >= timedChangeAt_) timedChangeAt_ = kNever;
}

double FrameSchedule::secondsUntilDue(double now) const {
    const double wantedAt = framesOwed_ > 0 ? now : timedChangeAt_;
    if (wantedAt == kNever) return kNever;
    return std::max(0.0, std::max(wantedAt, lastFrameAt_ + refreshPeriod_) - now);
}

double refreshPeriodOf(int hertz) { return 1.0 / (hertz > 0 ? hertz : kFallbackHertz); }
