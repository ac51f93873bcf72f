// The start of a run from the command line and the settings file together: what the
// command line gives wins for the run, and the file fills in the rest.
#pragma once

#include <filesystem>

#include "app/command_line.h"
#include "settings/settings.h"

// The end of line, timestamps, DTR, RTS and each line setting from the file where the
// command line gives none; a PORT without BAUD at the rate it was used at last, else the rate chosen last.
CommandLine withRemembered(CommandLine given, const settings::Settings& remembered);

// Where the settings are kept, empty for --no-settings; a system that names no folder
// for them is told in one line.
std::filesystem::path settingsPathFor(const CommandLine& options);
