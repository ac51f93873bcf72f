// The frame loop's decisions: when to sleep, when to take received text, when a
// frame is due, and what a drawn frame leaves owed. The window system is behind
// FrameLoopHost, so that tests drive the loop with a clock and a wait of their
// own.
#pragma once

struct MonitorState;
class SettingsKeeper;

// What the loop asks of the window system.
class FrameLoopHost {
public:
    virtual ~FrameLoopHost() = default;

    // The window was closed, or the system asks the program to end.
    virtual bool ending() = 0;
    // As the window's events tell it.
    virtual bool iconified() = 0;
    // Seconds on the loop's one clock.
    virtual double now() = 0;
    // Sleeps until an event (the reader's wake-up is one) or seconds have passed;
    // FrameSchedule::kNever: until an event; 0: handles what is pending, no
    // sleep.
    virtual void wait(double seconds) = 0;
    // Whether an event came since the last call that may change what the window
    // shows.
    virtual bool takeEventsSeen() = 0;
    // Builds, draws and presents one frame. Its own receive step, after the
    // history panel, may take bytes that the frame does not show.
    virtual void drawFrame() = 0;
    // After a frame: input held down or still queued, which goes on by time.
    virtual bool inputGoesOn() = 0;
    // After a frame: seconds until the text cursor blinks or glyphs wait to be
    // loaded; infinity for never.
    virtual double secondsUntilTimedChange() = 0;
};

// A stream of text is drawn about thirty times a second: what a viewer can
// follow, at a cost a software renderer can bear (a little under 1/30 s, so
// that the loop's own lateness does not bring it below thirty).
constexpr double kContentPeriod = 1.0 / 31;

// Runs until host.ending(). settings, where given, is told after each frame and
// writes when due, the loop waking for a write that waits for its second.
void runFrames(FrameLoopHost& host, MonitorState& state, double refreshPeriod, SettingsKeeper* settings = nullptr);
