// When the loop draws a frame: only after something may have changed what the window
// shows. Input and the link's changes get the few frames Dear ImGui needs to settle
// hover, activation and popups; text that only adds to the history gets one frame,
// no sooner than the content period after the last. Never faster than the display
// refreshes. Times are seconds on one clock.
#pragma once

#include <limits>

class FrameSchedule {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    // Frames drawn after the one that shows an input change, for Dear ImGui to settle.
    static constexpr int kSettleFrames = 3;

    // contentPeriod: the least time between two frames that only show new text; the
    // refresh period where it is shorter.
    FrameSchedule(double refreshPeriod, double contentPeriod);

    // An event, a change of the link: a frame is due, and the settle frames after it.
    void noteChange();
    // New text in the history: one frame.
    void noteContentChange() { contentOwed_ = true; }
    // Input held down (keys, buttons) repeats by time: a frame every period meanwhile.
    void noteHeldInput() { noteChange(); }
    // Something time-based shows at `at` (a cursor blink); kNever clears it.
    void noteTimedChange(double at) { timedChangeAt_ = at; }

    bool frameDue(double now) const;
    void frameDrawn(double now);
    // How long the loop may sleep before a frame is due; kNever when none is.
    double secondsUntilDue(double now) const;

private:
    // The earliest time the next frame may come, for what is owed; kNever for nothing.
    double dueAt() const;

    double refreshPeriod_;
    double contentPeriod_;
    double lastFrameAt_ = -kNever;
    double timedChangeAt_ = kNever;
    int framesOwed_ = 0;
    bool contentOwed_ = false;
};

// The period of a display refreshing at `hertz`; 60 Hz when the rate is unknown (0).
double refreshPeriodOf(int hertz);
