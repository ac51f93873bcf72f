// Telling the user why start-up failed, the one part of it that differs between the
// systems; one file a system (startup_failure_posix.cpp, startup_failure_windows.cpp).
#pragma once

#include <string>

// line goes to standard error; where the program may have no console to show it,
// boxText is shown in a message box as well, and this returns once it is dismissed.
void tellStartupFailure(const std::string& line, const std::string& boxText);
