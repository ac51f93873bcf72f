/*
 * Watches the window's settings from frame to frame and saves what changed. The constructor fills
 * file_, the first afterFrame fixes start_, and later calls work out from both what to keep, put
 * it in pending_ and let schedule_ decide when write runs. tried_ holds what was last handed to a
 * save, so an unchanged result causes no write.
 */
#include "app/settings_keeper.h"

#include <iostream>

#include "gui/window/monitor_state.h"
#include "gui/window/remembered_choices.h"
#include "serial/link/console_line.h"
#include "settings/settings_file.h"

SettingsKeeper::SettingsKeeper(std::filesystem::path path, const int32_t* rates, size_t rateCount)
    : path_(std::move(path)) {
    if (path_.empty()) return;
    const settings::LoadedSettings loaded = settings::loadSettings(path_, rates, rateCount);
    if (!loaded.problem.empty()) {
        consoleLine(std::cerr, "Settings: cannot read ", path_.u8string(), " (", loaded.problem,
                    "); starting with the defaults");
    }
    file_ = loaded.settings;
    // A file that gave the defaults is left alone until a setting changes.
    tried_ = file_;
}

void SettingsKeeper::afterFrame(const MonitorState& state, double now) {
    if (path_.empty()) return;
    settings::Settings current = started_ ? start_ : file_;
    takeRemembered(state, current);
    if (!started_) {
        start_ = current;
        started_ = true;
        return;
    }
    settings::Settings kept = settings::keptSettings(file_, start_, current);
    // While a write is pending the comparison is with pending_, so a setting switched on and back
    // off before the write brings pending_ back to the old value.
    if (kept == (schedule_.pending() ? pending_ : tried_)) return;
    pending_ = std::move(kept);
    schedule_.noteChange();
    writeIfDue(now);
}

void SettingsKeeper::writeIfDue(double now) {
    if (schedule_.writeDue(now)) write(now);
}

void SettingsKeeper::finish(const MonitorState& state, double now) {
    afterFrame(state, now);
    if (schedule_.pending()) write(now);
}

void SettingsKeeper::write(double now) {
    schedule_.written(now);
    // A change undone in time ends here, without touching the file.
    if (pending_ == tried_) return;
    // Set before the save, so that a failed write is not tried again after every frame.
    tried_ = pending_;
    std::string reason;
    if (settings::saveSettings(path_, pending_, reason)) {
        failureTold_ = false;
        return;
    }
    // Told once until a write succeeds; the next change tries again.
    if (!failureTold_) consoleLine(std::cerr, "Settings: cannot write ", path_.u8string(), ": ", reason);
    failureTold_ = true;
}
