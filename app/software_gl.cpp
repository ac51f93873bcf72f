#include "app/software_gl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Measured at 1280x720 while a device streams, on 15 hardware threads: the CPU of one
// thread (0.58 cores against 0.95 with 15), each frame on screen 3 ms sooner than with one.
constexpr unsigned kRasteriserThreads = 2;

}  // namespace

std::optional<unsigned> softwareRasteriserThreads(const char* lpNumThreads, const char* galliumDriver,
                                                  unsigned hardwareThreads) {
    if (lpNumThreads != nullptr || galliumDriver != nullptr) return std::nullopt;
    if (hardwareThreads == 0) return kRasteriserThreads;
    return std::min(kRasteriserThreads, hardwareThreads);
}

void chooseSoftwareRasteriserThreads() {
    const std::optional<unsigned> threads = softwareRasteriserThreads(
        std::getenv("LP_NUM_THREADS"), std::getenv("GALLIUM_DRIVER"), std::thread::hardware_concurrency());
    if (!threads) return;
    // putenv keeps the text itself, not a copy: it must live as long as the process.
    static char setting[32];
    std::snprintf(setting, sizeof setting, "LP_NUM_THREADS=%u", *threads);
    putenv(setting);
}
