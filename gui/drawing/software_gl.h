// How many threads Mesa's software rasteriser (llvmpipe) draws the window with. By
// default it runs one a core and wakes them all for every frame, which for a window of
// this size costs far more CPU than it saves time. Only llvmpipe reads LP_NUM_THREADS,
// so a real GPU's driver is left as it is.
#pragma once

#include <optional>

// The thread count to ask for, from the environment's LP_NUM_THREADS and GALLIUM_DRIVER
// (null when unset); none when the user has set either variable: their choice stands.
std::optional<unsigned> softwareRasteriserThreads(const char* lpNumThreads, const char* galliumDriver);

// Sets LP_NUM_THREADS for this process as softwareRasteriserThreads says. Before
// glfwInit: Mesa reads it when the first context is made.
void chooseSoftwareRasteriserThreads();
