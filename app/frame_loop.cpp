/*
 * Connects the frame loop's decisions to GLFW and the program's own objects. runFrames decides
 * when to wait and when to draw; GlfwLoopHost answers its questions from the window, the events
 * and the GUI, and carries out the wait and the drawing. The display's refresh period is read
 * once, before the loop starts.
 */
#include "app/frame_loop.h"

#include <GLFW/glfw3.h>

#include <algorithm>

#include "app/content_scale.h"
#include "app/frame_pacing.h"
#include "app/frame_schedule.h"
#include "app/program_ending.h"
#include "app/window_events.h"
#include "gui/host/redraw_signals.h"
#include "gui/host/use_imgui.h"

namespace {

// The loop's host on GLFW: its clock, its one wait, the window's events.
class GlfwLoopHost : public FrameLoopHost {
public:
    explicit GlfwLoopHost(const FrameLoopSetup& setup) : setup_(setup) {}

    bool ending() override { return glfwWindowShouldClose(setup_.window) || setup_.ending->requested(); }
    bool iconified() override { return setup_.events->iconified(); }
    double now() override { return glfwGetTime(); }
    void wait(double seconds) override {
        if (seconds == FrameSchedule::kNever) {
            glfwWaitEvents();
        } else if (seconds > 0) {
            glfwWaitEventsTimeout(seconds);
        } else {
            // A due time that is zero or already past only polls, since glfwWaitEventsTimeout
            // takes no negative time.
            glfwPollEvents();
        }
    }
    bool takeEventsSeen() override {
        return setup_.events->takeSeen() || contentScaleChangePending() || setup_.gui->glyphsLoaded();
    }
    void drawFrame() override {
        // A new scale has to be in place before BuildFrame lays out the frame.
        applyPendingContentScale(setup_.window, *setup_.gl);
        if (setup_.events->takeExposed()) setup_.painter->damageAll();
        setup_.gui->BuildFrame();
        setup_.gui->Render();
    }
    bool inputGoesOn() override { return inputHeldDown() || inputStillQueued(); }
    double secondsUntilTimedChange() override {
        return std::min(::secondsUntilCursorBlinks(), setup_.gui->secondsUntilGlyphsLoad());
    }

private:
    // Not a copy: the setup must outlive the host, as it does within runFrameLoop.
    const FrameLoopSetup& setup_;
};

}  // namespace

double displayRefreshPeriod() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return refreshPeriodOf(mode != nullptr ? mode->refreshRate : 0);
}

void runFrameLoop(const FrameLoopSetup& setup) {
    GlfwLoopHost host(setup);
    runFrames(host, *setup.state, displayRefreshPeriod(), setup.settings);
}
