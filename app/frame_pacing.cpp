#include "app/frame_pacing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/frame_schedule.h"
#include "app/settings_keeper.h"
#include "gui/window/receive_history.h"
#include "gui/window/monitor_state.h"

namespace {

// While iconified nothing shows the bytes at once: the reader gathers them a
// while. Shown, a short gather still takes a stream's small chunks in fewer
// wakes, far inside a frame's period, while a lone line is read at once.
constexpr std::chrono::milliseconds kGatherWhileIconified(8);
constexpr std::chrono::milliseconds kGatherWhileShown(4);

// What the window shows that changes without a window event of its own.
class ShownState {
public:
    explicit ShownState(const MonitorState& state)
        : state_(state), historyRevision_(state.historyRevision), link_(state.monitorSerial.snapshot()) {}
    // Tells schedule what changed since the last call: new text, the link's
    // state, a port from the command line still to connect, a send's progress.
    void noteChanges(FrameSchedule& schedule) {
        const LinkSnapshot link = state_.monitorSerial.snapshot();
        const SendProgress send = state_.monitorSerial.sendProgress();
        if (state_.historyRevision != historyRevision_ || send != send_) schedule.noteContentChange();
        if (link != link_ || !state_.startPort.empty()) schedule.noteChange();
        historyRevision_ = state_.historyRevision;
        link_ = link;
        send_ = send;
    }

private:
    const MonitorState& state_;
    uint64_t historyRevision_;
    LinkSnapshot link_;
    SendProgress send_;
};

// While a send is under way, its bar and rate are drawn this often.
constexpr double kSendProgressPeriod = 0.1;

// The one wait: for an event or until the schedule's next frame or a settings
// write that waits for its second; while iconified, for events and that write
// alone.
void waitForWork(FrameLoopHost& host, const FrameSchedule& schedule, bool iconified, const SettingsKeeper* settings) {
    const double now = host.now();
    const double frameDue = iconified ? FrameSchedule::kNever : schedule.secondsUntilDue(now);
    host.wait(settings ? std::min(frameDue, settings->secondsUntilDue(now)) : frameDue);
}

// Keeps iconified as the window's events tell it, and the reader's pace with
// it.
void gatherFor(MonitorState& state, bool iconified) {
    state.monitorSerial.setGatherTime(iconified ? kGatherWhileIconified : kGatherWhileShown);
}

void followIconified(FrameLoopHost& host, MonitorState& state, bool& iconified) {
    if (host.iconified() == iconified) return;
    iconified = host.iconified();
    gatherFor(state, iconified);
}

// What a drawn frame leaves for the next ones: Dear ImGui goes on by time while
// input is held (repeat, drags) and hands queued input to the next frames; the
// text cursor blinks; and what the frame's own receive step took after the
// panel was drawn is not on screen yet, while its wake-up has been spent. A send
// the frame itself began counts: its bar comes by time once it has waited.
void noteWhatTheFrameLeft(FrameLoopHost& host, FrameSchedule& schedule, ShownState& shown, double drawnAt,
                          bool sending) {
    schedule.frameDrawn(drawnAt);
    if (host.inputGoesOn()) schedule.noteHeldInput();
    const double progressAt = sending ? drawnAt + kSendProgressPeriod : FrameSchedule::kNever;
    schedule.noteTimedChange(std::min(drawnAt + host.secondsUntilTimedChange(), progressAt));
    shown.noteChanges(schedule);
}

}  // namespace

void runFrames(FrameLoopHost& host, MonitorState& state, double refreshPeriod, SettingsKeeper* settings) {
    FrameSchedule schedule(refreshPeriod, kContentPeriod);
    ShownState shown(state);
    bool iconified = false;
    gatherFor(state, iconified);
    while (!host.ending()) {
        followIconified(host, state, iconified);
        waitForWork(host, schedule, iconified, settings);
        if (settings) settings->writeIfDue(host.now());
        receiveStep(state);
        if (host.takeEventsSeen()) schedule.noteChange();
        shown.noteChanges(schedule);
        const double now = host.now();
        if (iconified || !schedule.frameDue(now)) continue;
        host.drawFrame();
        noteWhatTheFrameLeft(host, schedule, shown, now, state.monitorSerial.sendProgress().busy);
        if (settings) settings->afterFrame(state, now);
    }
}
