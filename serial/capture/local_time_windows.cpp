/*
 * Converts with localtime_s, which returns 0 on success, not a pointer.
 */
#include "serial/capture/local_time.h"

namespace serial {

bool toLocalTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

}  // namespace serial
