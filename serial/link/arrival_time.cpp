/*
 * Reads the system clock and formats a time point as a fixed-width local stamp, with toLocalTime
 * doing the calendar work.
 */
#include "serial/link/arrival_time.h"

#include <cstdio>

#include "serial/capture/local_time.h"

namespace serial {

ArrivalClock systemArrivalClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::string arrivalStamp(ArrivalTime time) {
    using namespace std::chrono;
    // floor, so that times before the epoch keep their milliseconds in 0..999 too.
    const auto sinceEpoch = floor<milliseconds>(time.time_since_epoch());
    // Rounds down, so the remainder is never negative: 1999 ms splits into 1 s and 999, and -1 ms
    // into -1 s and 999.
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const int millis = static_cast<int>((sinceEpoch - wholeSeconds).count());
    std::tm local{};
    if (!toLocalTime(static_cast<std::time_t>(wholeSeconds.count()), local)) return "--:--:--.--- ";
    char stamp[kArrivalStampLength + 1];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min, local.tm_sec, millis);
    return stamp;
}

}  // namespace serial
