#include "app/frame_loop.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/content_scale.h"
#include "app/frame_schedule.h"
#include "app/program_ending.h"
#include "app/window_events.h"
#include "gui/window/monitor_state.h"
#include "gui/views/receive_history.h"
#include "gui/host/redraw_signals.h"
#include "gui/host/use_imgui.h"

namespace {

// A stream of text is drawn about thirty times a second: what a viewer can follow, at a
// cost a software renderer can bear (a little under 1/30 s, so that the loop's own
// lateness does not bring it below thirty).
constexpr double kContentPeriod = 1.0 / 31;

// The one wait: for a window event (the reader's wake-up is one) or until the
// schedule's next frame; while iconified, for events alone.
void waitForWork(const FrameSchedule& schedule, bool iconified) {
    const double due = iconified ? FrameSchedule::kNever : schedule.secondsUntilDue(glfwGetTime());
    if (due == FrameSchedule::kNever) {
        glfwWaitEvents();
    } else if (due > 0) {
        glfwWaitEventsTimeout(due);
    } else {
        glfwPollEvents();
    }
}

// While iconified nothing shows the bytes at once: the reader gathers them a while.
constexpr std::chrono::milliseconds kGatherWhileIconified(8);

// What the window shows that changes without a window event of its own.
class ShownState {
public:
    explicit ShownState(const MonitorState& state)
        : state_(state), historyRevision_(state.historyRevision), link_(state.monitorSerial.snapshot()) {}
    // Tells schedule what changed since the last call: new text, the link's state.
    void noteChanges(FrameSchedule& schedule) {
        const LinkSnapshot link = state_.monitorSerial.snapshot();
        if (state_.historyRevision != historyRevision_) schedule.noteContentChange();
        if (link != link_) schedule.noteChange();
        historyRevision_ = state_.historyRevision;
        link_ = link;
    }

private:
    const MonitorState& state_;
    uint64_t historyRevision_;
    LinkSnapshot link_;
};

// Keeps iconified as the window's events tell it, and the reader's pace with it.
void followIconified(const FrameLoopSetup& setup, bool& iconified) {
    if (setup.events->iconified() == iconified) return;
    iconified = setup.events->iconified();
    setup.state->monitorSerial.setGatherTime(iconified ? kGatherWhileIconified : std::chrono::milliseconds(0));
}

// Dear ImGui goes on by time while input is held (repeat, drags) and hands queued input
// to the next frames; the text cursor blinks.
void noteWhatTheFrameLeft(FrameSchedule& schedule, double drawnAt, const UseImGUI& gui) {
    schedule.frameDrawn(drawnAt);
    if (inputHeldDown() || inputStillQueued()) schedule.noteHeldInput();
    // The blink, or glyphs that wait to be loaded.
    schedule.noteTimedChange(drawnAt + std::min(secondsUntilCursorBlinks(), gui.secondsUntilGlyphsLoad()));
}

void drawFrame(const FrameLoopSetup& setup) {
    applyPendingContentScale(setup.window, *setup.gl);
    const float* colour = setup.clearColor;
    setup.gl->clearColor(colour[0], colour[1], colour[2], colour[3]);
    setup.gl->clear(GL_COLOR_BUFFER_BIT);
    setup.gui->BuildFrame();
    setup.gui->Render();
    glfwSwapBuffers(setup.window);
}

}  // namespace

double displayRefreshPeriod() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return refreshPeriodOf(mode != nullptr ? mode->refreshRate : 0);
}

void runFrameLoop(const FrameLoopSetup& setup) {
    FrameSchedule schedule(displayRefreshPeriod(), kContentPeriod);
    ShownState shown(*setup.state);
    bool iconified = false;
    while (!glfwWindowShouldClose(setup.window) && !setup.ending->requested()) {
        followIconified(setup, iconified);
        waitForWork(schedule, iconified);
        receiveStep(*setup.state);
        if (setup.events->takeSeen() || contentScaleChangePending()) schedule.noteChange();
        // Also what a frame's own receive step took, after the panel was drawn.
        shown.noteChanges(schedule);
        const double now = glfwGetTime();
        if (iconified || !schedule.frameDue(now)) continue;
        drawFrame(setup);
        noteWhatTheFrameLeft(schedule, now, *setup.gui);
    }
}
