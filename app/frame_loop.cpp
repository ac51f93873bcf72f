#include "app/frame_loop.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdint>

#include "app/content_scale.h"
#include "app/frame_schedule.h"
#include "app/window_events.h"
#include "gui/monitor_state.h"
#include "gui/monitor_window.h"
#include "gui/redraw_signals.h"
#include "gui/use_imgui.h"

namespace {

// While a port is open the wait alternates between the port and the window's events;
// this bounds how late a window event is noticed.
constexpr double kPortWaitSlice = 0.005;
// Even with nothing due the loop looks round this often, so that the link's attempts
// that are due by time (reconnecting) are made.
constexpr double kLongestSleep = 0.25;

// What of the link the window depends on; a change to it is a change to show.
struct LinkView {
    bool connected = false;
    serial::PortHandle port = serial::kNoPort;

    bool operator!=(const LinkView& other) const { return connected != other.connected || port != other.port; }
};

LinkView currentLinkView() { return {useSerial::linkState.connected, useSerial::linkState.portHandle}; }

double refreshPeriod() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return refreshPeriodOf(mode != nullptr ? mode->refreshRate : 0);
}

uint32_t wholeMs(double seconds) { return static_cast<uint32_t>(std::max(1.0, seconds * 1000.0)); }

// Sleeps until a window event, bytes at the open port, or the time the schedule names
// (none while iconified, whatever the schedule owes); whether the port woke it. A port
// that woke the last wait without giving bytes (a line that signals an error but reads
// on) is not waited on this time, so that the loop cannot spin on it.
bool waitForWork(const WindowEventWatch& events, const FrameSchedule& schedule, bool iconified,
                 bool portWakeWasEmpty) {
    const double due = iconified ? kLongestSleep : schedule.secondsUntilDue(glfwGetTime());
    const double until = glfwGetTime() + std::min(due, kLongestSleep);
    for (double left = until - glfwGetTime(); left > 0 && !events.seen(); left = until - glfwGetTime()) {
        if (!useSerial::hasOpenPort() || portWakeWasEmpty) {
            glfwWaitEventsTimeout(useSerial::hasOpenPort() ? std::min(left, kPortWaitSlice) : left);
            return false;
        }
        if (monitorState.monitorSerial.waitForInput(wholeMs(std::min(left, kPortWaitSlice)))) return true;
        glfwPollEvents();
    }
    return false;
}

void drawFrame(const FrameLoopSetup& setup) {
    applyPendingContentScale(setup.window, *setup.gl);
    const float* colour = setup.clearColor;
    setup.gl->clearColor(colour[0], colour[1], colour[2], colour[3]);
    setup.gl->clear(GL_COLOR_BUFFER_BIT);
    setup.gui->NewFrame();
    setup.gui->Update();
    setup.gui->Render();
    glfwSwapBuffers(setup.window);
}

}  // namespace

void runFrameLoop(const FrameLoopSetup& setup) {
    FrameSchedule schedule(refreshPeriod());
    LinkView link = currentLinkView();
    uint64_t historyShown = monitorState.historyRevision;
    bool portWakeWasEmpty = false;
    while (!glfwWindowShouldClose(setup.window)) {
        const bool wokenByPort = waitForWork(*setup.events, schedule, setup.events->iconified(), portWakeWasEmpty);
        glfwPollEvents();
        if (setup.events->takeSeen() || contentScaleChangePending()) schedule.noteChange();
        portWakeWasEmpty = drainPortIntoHistory() == 0 && wokenByPort;
        // Also what a frame's own receive step took, after the panel was drawn.
        if (monitorState.historyRevision != historyShown) schedule.noteChange();
        historyShown = monitorState.historyRevision;
        if (currentLinkView() != link) schedule.noteChange();
        link = currentLinkView();
        if (setup.events->iconified()) continue;

        const double now = glfwGetTime();
        if (!schedule.frameDue(now)) continue;
        drawFrame(setup);
        schedule.frameDrawn(now);
        if (inputHeldDown()) schedule.noteHeldInput();
        if (inputStillQueued()) schedule.noteChange();
        schedule.noteTimedChange(now + secondsUntilCursorBlinks());
    }
}
