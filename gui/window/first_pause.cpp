/*
 * Works out how many milliseconds of a pause remain; without a start time the whole pause remains.
 */
#include "gui/window/first_pause.h"

uint32_t pauseLeftMs(uint32_t pauseMs, std::optional<PauseClock::time_point> from, PauseClock::time_point now) {
    if (!from || now <= *from) return pauseMs;
    // The cast rounds the time passed down, so 120.7 ms of 500 leave 380.
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *from).count();
    return passed >= pauseMs ? 0 : pauseMs - static_cast<uint32_t>(passed);
}
