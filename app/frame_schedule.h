// When the loop draws a frame: only after something may have changed what the window
// shows, and then for the few frames Dear ImGui needs to settle hover, activation and
// popups; never faster than the display refreshes. Times are seconds on one clock.
#pragma once

#include <limits>

class FrameSchedule {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    // Frames drawn after the one that shows a change, for Dear ImGui to settle.
    static constexpr int kSettleFrames = 3;

    explicit FrameSchedule(double refreshPeriod) : refreshPeriod_(refreshPeriod) {}

    // An event, bytes taken into the history, a change of the link: a frame is due.
    void noteChange();
    // Input held down (keys, buttons) repeats by time: a frame every period meanwhile.
    void noteHeldInput() { noteChange(); }
    // Something time-based shows at `at` (a cursor blink); kNever clears it.
    void noteTimedChange(double at) { timedChangeAt_ = at; }

    bool frameDue(double now) const;
    void frameDrawn(double now);
    // How long the loop may sleep before a frame is due; kNever when none is.
    double secondsUntilDue(double now) const;

private:
    double refreshPeriod_;
    double lastFrameAt_ = -kNever;
    double timedChangeAt_ = kNever;
    int framesOwed_ = 0;
};

// The period of a display refreshing at `hertz`; 60 Hz when the rate is unknown (0).
double refreshPeriodOf(int hertz);
