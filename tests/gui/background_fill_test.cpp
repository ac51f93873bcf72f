// The painted backgrounds' arithmetic: the window's bands around the history panel, and
// the colour that the style's translucent layers blend to.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "gui/drawing/background_fill.h"

namespace {

float areaOf(const ImRect& rect) { return rect.GetWidth() * rect.GetHeight(); }

// The count is exact: the test requires it of bandsAround and then reads that many entries of the
// array.
struct BandCase {
    const char* what;
    ImRect inner;
    int bands;
};

TEST(BackgroundFill, TheBandsAndThePanelCoverTheWindowOnceEach) {
    const ImRect window(0, 0, 1280, 720);
    const std::vector<BandCase> cases = {
        {"the panel inside, margins all round", ImRect(8, 44, 1272, 676), 4},
        {"the panel along the top edge", ImRect(8, 0, 1272, 676), 3},
        {"the panel as large as the window", window, 0},
        {"the panel outside the window", ImRect(2000, 0, 2100, 50), 1},
        {"the panel partly outside", ImRect(1200, 600, 1400, 800), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImRect bands[4];
        // An assertion that ends the test, since the loop below trusts this count to index the
        // bands.
        ASSERT_EQ(bandsAround(window, c.inner, bands), c.bands);
        ImRect hole = c.inner;
        // Clipping leaves a panel outside the window with no width: x 2000 to 2100 becomes 1280 to
        // 1280. It then covers nothing, and a single band has to fill the window.
        hole.ClipWithFull(window);
        float covered = hole.GetWidth() > 0 && hole.GetHeight() > 0 ? areaOf(hole) : 0;
        for (int i = 0; i < c.bands; ++i) {
            EXPECT_TRUE(window.Contains(bands[i]));
            EXPECT_FALSE(covered > 0 && bands[i].Overlaps(hole)) << "band " << i << " lies over the panel";
            covered += areaOf(bands[i]);
        }
        // In the first case the panel covers 1264 * 632 = 798848 and the four bands must add the
        // other 122752 of 921600.
        EXPECT_FLOAT_EQ(covered, areaOf(window)) << "no gap, no pixel twice";
    }
}

TEST(BackgroundFill, TheDarkWindowOverTheClearColourIsWhatTheScreenShows) {
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    // The clear colour is scaled to 0 to 255, the range of the blended result. Red, for example:
    // 0.94 of the style's 15.3 plus 0.06 of 114.75 gives about 21.3.
    const float clear[3] = {0.45f * 255, 0.55f * 255, 0.60f * 255};
    float window[3];
    blendOver(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], clear, window);
    // The window test reads (21, 23, 24) off the real program's background.
    EXPECT_NEAR(window[0], 21, 0.5f);
    EXPECT_NEAR(window[1], 23, 0.5f);
    EXPECT_NEAR(window[2], 24, 0.5f);
    ImGui::DestroyContext();
}

}  // namespace
