/*
 * Converts with localtime_r, which fills the caller's tm, not a shared one.
 */
#include "serial/capture/local_time.h"

namespace serial {

bool toLocalTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

}  // namespace serial
