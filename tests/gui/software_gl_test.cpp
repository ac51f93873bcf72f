/*
 * Checks when the program picks the thread count for Mesa's software rasteriser, first as a pure
 * rule and then through the real environment. The rule chooses 0 only if neither variable is set.
 */
#include "gui/drawing/software_gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RuleCase {
    const char* what;
    const char* lpNumThreads;
    const char* galliumDriver;
    // An empty optional means the user's settings stand, which differs from a chosen count of 0.
    std::optional<unsigned> chosen;
};

TEST(SoftwareGl, TheUsersOwnSettingsStandElseTheWindowsThreadRasterises) {
    const std::vector<RuleCase> cases = {
        {"nothing set", nullptr, nullptr, 0u},
        {"the user's thread count", "8", nullptr, std::nullopt},
        {"the user's thread count, even empty", "", nullptr, std::nullopt},
        {"the user's driver", nullptr, "softpipe", std::nullopt},
        {"the user's driver, llvmpipe by name", nullptr, "llvmpipe", std::nullopt},
        {"both set", "0", "llvmpipe", std::nullopt},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(softwareRasteriserThreads(c.lpNumThreads, c.galliumDriver), c.chosen);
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
    EXPECT_STREQ(chosen, "0");

    // The previous step set this variable, so it must go before the driver's effect can be seen
    // alone.
    unsetenv("LP_NUM_THREADS");
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    chooseSoftwareRasteriserThreads();
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"), nullptr);
    unsetenv("GALLIUM_DRIVER");
}

}  // namespace
