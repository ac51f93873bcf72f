// The opaque backgrounds are the colours the dark style's translucent layers blend to:
// pixel for pixel what software GL showed when it drew the layers themselves.
#include <gtest/gtest.h>

#include <imgui.h>

#include "gui/opaque_backgrounds.h"

namespace {

ImU32 opaque(int red, int green, int blue) { return IM_COL32(red, green, blue, 255); }

struct BlendCase {
    const char* what;
    ImU32 over;
    ImU32 under;
    ImU32 blended;
};

TEST(OpaqueBackgrounds, BlendingRoundsEachChannelOnceALayerIsLaid) {
    const BlendCase cases[] = {
        {"opaque over anything", opaque(1, 2, 3), opaque(200, 100, 50), opaque(1, 2, 3)},
        {"transparent leaves what lies under", IM_COL32(255, 255, 255, 0), opaque(7, 8, 9), opaque(7, 8, 9)},
        {"half white over black rounds up", IM_COL32(255, 255, 255, 128), opaque(0, 0, 0), opaque(128, 128, 128)},
        // The dark window over the clear colour, 15 at alpha 240 over (115, 140, 153): 20.88,
        // 22.35, 23.12. A blend of the unrounded style values would give (21, 23, 24).
        {"the window over the clear colour", IM_COL32(15, 15, 15, 240), opaque(115, 140, 153), opaque(21, 22, 23)},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blendOver(c.over, c.under), c.blended);
    }
}

// Read off a screenshot of the program drawing the layers one over another (Mesa llvmpipe).
TEST(OpaqueBackgrounds, TheDarkStyleGivesTheColoursTheScreenShowed) {
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    const OpaqueBackgrounds backgrounds = opaqueBackgrounds(ImGui::GetStyle(), kClearColor);
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(backgrounds.window), opaque(21, 22, 23));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(backgrounds.history), opaque(37, 63, 101));
    EXPECT_EQ(backgrounds.window.w, 1.0f);
    EXPECT_EQ(backgrounds.history.w, 1.0f);
    ImGui::DestroyContext();
}

}  // namespace
