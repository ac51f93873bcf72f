// The system's conversion of a calendar time to the local time, thread-safe; each
// system has its own file (local_time_posix.cpp, local_time_windows.cpp).
#pragma once

#include <ctime>

namespace serial {

// False when the system cannot convert the time.
bool toLocalTime(std::time_t time, std::tm& local);

}  // namespace serial
