// Arrival times of received bytes: taken from the system clock by the reader as the
// bytes arrive, shown and logged as the local time "HH:MM:SS.mmm ".
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace serial {

using ArrivalTime = std::chrono::system_clock::time_point;
// Where the reader takes its times; tests give one that returns the times they choose.
using ArrivalClock = std::function<ArrivalTime()>;
ArrivalClock systemArrivalClock();

// "HH:MM:SS.mmm " with its trailing blank: 13 characters.
constexpr size_t kArrivalStampLength = 13;

// The local time of day, the milliseconds cut off (never rounded up into the next
// second). A time the system cannot convert gives "--:--:--.--- ".
std::string arrivalStamp(ArrivalTime time);

}  // namespace serial
