// The settings file on disk: where each system keeps it (settings_location_*.cpp), reading
// it, and writing it atomically (a temporary file beside it, renamed over the old one, by
// settings_replace_*.cpp), so that a crash or a full disk never leaves half a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "settings/settings.h"

namespace settings {

// Linux: $XDG_CONFIG_HOME/serial-monitor/settings.ini, else ~/.config/serial-monitor/
// settings.ini. Windows: %APPDATA%\Serial Monitor\settings.ini. Empty when the system
// names no folder for it.
std::filesystem::path settingsFilePath();

struct LoadedSettings {
    Settings settings;    // the file's, or the defaults
    std::string problem;  // why the file gave the defaults; empty for a file read, or none there
};

// A missing file is a first run: the defaults, and no problem.
LoadedSettings loadSettings(const std::filesystem::path& path, const int32_t* rates, size_t rateCount);

// The settings written to path, its folder made when missing; false with the system's
// reason when they cannot be.
bool saveSettings(const std::filesystem::path& path, const Settings& settings, std::string& reason);

// text put in place of the file at path in one step: written whole to a temporary file
// in the same folder, flushed to disk, then renamed over path (Windows: MoveFileEx with
// replace). On failure the old file is left as it was and the temporary one removed.
bool replaceFile(const std::filesystem::path& path, const std::string& text, std::string& reason);

}  // namespace settings
