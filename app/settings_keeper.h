// The settings file over a run: read at start, told in one line when it cannot be, and
// written back, at most once a second and at exit, with what the user changed in the
// window (never what the command line set for this run alone). Called on the window's
// thread: after each drawn frame, since only a frame's input changes a setting, and when
// the loop wakes; a write that has to wait for its second asks for one wake-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "settings/save_schedule.h"
#include "settings/settings.h"

struct MonitorState;

class SettingsKeeper {
public:
    // path empty: --no-settings, or no folder known; nothing is read or written.
    SettingsKeeper(std::filesystem::path path, const int32_t* rates, size_t rateCount);

    // What the run starts from: the file's settings, or the defaults.
    const settings::Settings& remembered() const { return file_; }

    // The first call takes what the window started with; each later one notes a change.
    void afterFrame(const MonitorState& state, double now);
    void writeIfDue(double now);
    // How long the loop may sleep before a write is due; FrameSchedule's kNever for none.
    double secondsUntilDue(double now) const { return schedule_.secondsUntilDue(now); }
    // At exit: a change not yet written is written now.
    void finish(const MonitorState& state, double now);

private:
    void write(double now);

    std::filesystem::path path_;
    settings::Settings file_;     // as read (or the defaults)
    settings::Settings tried_;    // what was written last, or tried: the file's at first
    settings::Settings start_;    // what the window started with
    settings::Settings pending_;  // to be written
    bool started_ = false;
    bool failureTold_ = false;
    settings::SaveSchedule schedule_;
};
