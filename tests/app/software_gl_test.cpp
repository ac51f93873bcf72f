/*
 * Checks how many threads the software OpenGL rasteriser is given, and that a choice the user made
 * in the environment stands. The rule is tried first as a plain function of two variables' values
 * and the machine's thread count, then through the process environment that it reads and sets. The
 * second part changes that environment for the whole process, so each step sets or clears both
 * variables it depends on.
 */
#include "app/software_gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A null pointer stands for a variable that is not set, 0 hardware threads for an unknown count,
// and an empty chosen for leaving the environment alone.
struct RuleCase {
    const char* what;
    const char* lpNumThreads;
    const char* galliumDriver;
    unsigned hardwareThreads;
    std::optional<unsigned> chosen;
};

TEST(SoftwareGl, TheUsersOwnSettingsStandAndTheCountNeverExceedsTheMachine) {
    // With the machine unknown no cap applies, so this is the program's own count.
    const unsigned ours = *softwareRasteriserThreads(nullptr, nullptr, 0);
    ASSERT_GE(ours, 1u);
    const std::vector<RuleCase> cases = {
        {"nothing set, a large machine", nullptr, nullptr, 64, ours},
        {"nothing set, the machine's threads unknown", nullptr, nullptr, 0, ours},
        {"nothing set, one hardware thread", nullptr, nullptr, 1, 1u},
        {"the user's thread count", "8", nullptr, 64, std::nullopt},
        {"the user's thread count, even empty", "", nullptr, 64, std::nullopt},
        {"the user's driver", nullptr, "softpipe", 64, std::nullopt},
        {"the user's driver, llvmpipe by name", nullptr, "llvmpipe", 64, std::nullopt},
        {"both set", "0", "llvmpipe", 64, std::nullopt},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(softwareRasteriserThreads(c.lpNumThreads, c.galliumDriver, c.hardwareThreads), c.chosen);
    }
}

TEST(SoftwareGl, TheChoiceReachesTheEnvironmentOnlyWhenTheUserMadeNone) {
    unsetenv("GALLIUM_DRIVER");
    setenv("LP_NUM_THREADS", "5", 1);
    chooseSoftwareRasteriserThreads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");

    unsetenv("LP_NUM_THREADS");
    chooseSoftwareRasteriserThreads();
    const char* chosen = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, std::to_string(*softwareRasteriserThreads(nullptr, nullptr, std::thread::hardware_concurrency())));

    unsetenv("LP_NUM_THREADS");
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    chooseSoftwareRasteriserThreads();
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"), nullptr);
    unsetenv("GALLIUM_DRIVER");
}

}  // namespace
