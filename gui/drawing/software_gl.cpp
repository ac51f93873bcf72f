#include "gui/drawing/software_gl.h"

#include <cstdio>
#include <cstdlib>

namespace {

// None: the window's own thread rasterises. Measured at 1280x720 on 15 hardware threads,
// with the port read on a thread of its own: streaming 200,000 B/s 0.29 cores against
// 0.41 with 2 threads and 0.9 with 15, and each line on screen sooner (p99 9 ms, 13 ms).
constexpr unsigned kRasteriserThreads = 0;

}  // namespace

std::optional<unsigned> softwareRasteriserThreads(const char* lpNumThreads, const char* galliumDriver) {
    if (lpNumThreads != nullptr || galliumDriver != nullptr) return std::nullopt;
    return kRasteriserThreads;
}

void chooseSoftwareRasteriserThreads() {
    const std::optional<unsigned> threads = softwareRasteriserThreads(
        std::getenv("LP_NUM_THREADS"), std::getenv("GALLIUM_DRIVER"));
    if (!threads) return;
    // putenv keeps the text itself, not a copy: it must live as long as the process.
    static char setting[32];
    std::snprintf(setting, sizeof setting, "LP_NUM_THREADS=%u", *threads);
    putenv(setting);
}
