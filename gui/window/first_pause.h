// The first frame's pause before the port listing. It counts from the moment the window
// opened, so that what the window does before its first frame can draw (the GUI's set-up,
// the renderer's shaders and font texture) lies inside the pause instead of before it. The
// window shows nothing until the pause is over all the same.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

using PauseClock = std::chrono::steady_clock;

// What is left at now of a pause of pauseMs begun at from (now, when empty), in whole
// milliseconds rounded up: the pause never ends early.
uint32_t pauseLeftMs(uint32_t pauseMs, std::optional<PauseClock::time_point> from, PauseClock::time_point now);
