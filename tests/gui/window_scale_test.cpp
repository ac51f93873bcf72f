// The monitor window at the window's content scale: the whole layout scales, the font is
// rasterised at the scaled size, and scale 1 is the layout as designed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "fake_link.h"
#include "gui/widgets/layout_scale.h"
#include "headless_gui.h"

namespace {

// Compares the window's layout, font and style at several content scales with those at scale 1.
// Layouts are maps from widget id to rectangle, taken after a few frames, so that the same widget
// can be looked up at another scale. Changing the scale of a running GUI and starting a GUI at a
// scale are both covered. Vectors are turned into pairs, which the test macros can compare and
// print.
std::pair<float, float> xy(ImVec2 v) {
    return {v.x, v.y};
}

using Layout = std::map<ImGuiID, ImRect>;

class WindowScale : public FakeLinkTest {
protected:
    // Where every widget of the window stands once the first frames have settled.
    Layout settledLayout(HeadlessGui& gui) {
        gui.frames(3);
        return gui.items();
    }

    MonitorState state{link};
};

// Rounding of the scaled font and spacings moves a widget by a few pixels at most.
void expectScaled(const Layout& atScale1, const Layout& atScale, float scale) {
    // The tolerance grows with the scale: 6 pixels at 1.5 and 8 at 2.
    const float slack = 4 * scale;
    // Equal sizes together with finding each id below prove that both layouts hold the same
    // widgets. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(atScale.size(), atScale1.size());
    for (const auto& [id, rect] : atScale1) {
        const auto found = atScale.find(id);
        ASSERT_NE(found, atScale.end()) << "widget " << id << " is not drawn at scale " << scale;
        const ImRect& scaledRect = found->second;
        EXPECT_NEAR(scaledRect.Min.x, rect.Min.x * scale, slack) << "widget " << id << " at scale " << scale;
        EXPECT_NEAR(scaledRect.Min.y, rect.Min.y * scale, slack) << "widget " << id << " at scale " << scale;
        EXPECT_NEAR(scaledRect.Max.x, rect.Max.x * scale, slack) << "widget " << id << " at scale " << scale;
        EXPECT_NEAR(scaledRect.Max.y, rect.Max.y * scale, slack) << "widget " << id << " at scale " << scale;
    }
}

TEST_F(WindowScale, EveryWidgetAndTheWindowScaleWithTheContentScale) {
    HeadlessGui gui{state};
    const Layout atScale1 = settledLayout(gui);
    ASSERT_GE(atScale1.size(), 9u);  // top row, history, Clear, send row
    for (const float scale : {1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        // The same GUI is rescaled while it runs, from 1 to 1.5 and then to 2.
        gui.useScale(scale);
        expectScaled(atScale1, settledLayout(gui), scale);
        const ImGuiWindow* monitor = gui.monitorWindow();
        EXPECT_EQ(xy(monitor->Pos), xy(ImVec2(0, 0)));
        EXPECT_EQ(xy(monitor->Size), xy(ImVec2(1280 * scale, 720 * scale))) << "the window fills the display";
    }
    gui.useScale(1.0f);
    const Layout backAtScale1 = settledLayout(gui);
    // Back at scale 1 the comparison is exact, without slack, so rounding from the larger scales
    // must not stay behind in the layout.
    for (const auto& [id, rect] : atScale1) {
        ASSERT_EQ(backAtScale1.count(id), 1u);
        EXPECT_EQ(xy(backAtScale1.at(id).Min), xy(rect.Min));
        EXPECT_EQ(xy(backAtScale1.at(id).Max), xy(rect.Max));
    }
}

TEST_F(WindowScale, TheFontIsRasterisedAtTheScaledSizeAndScale1KeepsTheBuiltInOne) {
    const struct {
        float scale;
        float rasterised;
        float globalScale;
    } cases[] = {{1.0f, 13, 2.0f}, {1.5f, 39, 1.0f}, {2.0f, 52, 1.0f}, {1.25f, 33, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        HeadlessGui gui{state, c.scale};
        gui.frame();
        const ImGuiIO& io = ImGui::GetIO();
        // Must hold before the first font is read below.
        ASSERT_EQ(io.Fonts->Fonts.Size, 1);
        EXPECT_EQ(io.Fonts->Fonts[0]->FontSize, c.rasterised);
        EXPECT_EQ(io.FontGlobalScale, c.globalScale);
        EXPECT_EQ(layoutScale(), c.scale);
    }
}

TEST_F(WindowScale, TheStyleSizesScaleAndScale1KeepsTheDesignedStyle) {
    ImGuiStyle designed;
    // Fills the local style, not that of a context, so the reference does not depend on a GUI.
    ImGui::StyleColorsDark(&designed);
    {
        // The inner scope destroys this GUI before the next one is built, as GetStyle reads the
        // current context.
        HeadlessGui gui{state, 2.0f};
        const ImGuiStyle& style = ImGui::GetStyle();
        // Twice the library's defaults of 8 by 8, and below of 4 by 3 and 8 by 4.
        EXPECT_EQ(xy(style.WindowPadding), xy(ImVec2(16, 16)));
        EXPECT_EQ(xy(style.FramePadding), xy(ImVec2(8, 6)));
        EXPECT_EQ(xy(style.ItemSpacing), xy(ImVec2(16, 8)));
        EXPECT_EQ(style.ScrollbarSize, designed.ScrollbarSize * 2);
        EXPECT_EQ(style.Colors[ImGuiCol_FrameBg].w, designed.Colors[ImGuiCol_FrameBg].w) << "the colours stay";
    }
    HeadlessGui gui{state};
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(xy(style.WindowPadding), xy(designed.WindowPadding));
    EXPECT_EQ(xy(style.FramePadding), xy(designed.FramePadding));
    EXPECT_EQ(xy(style.ItemSpacing), xy(designed.ItemSpacing));
    EXPECT_EQ(style.ScrollbarSize, designed.ScrollbarSize);
    EXPECT_EQ(style.GrabMinSize, designed.GrabMinSize);
}

// The closed box shows the start of the entry: the node, so that adapters can be told apart,
// and as much of it at every scale.
TEST_F(WindowScale, TheClosedPortBoxShowsTheDeviceNode) {
    platform.addDevice("COM2", "/dev/ttyUSB9 - FT232R USB UART (COM2)");
    // Set in the first pass, so scale 1 has to stay first in the loop.
    std::string shownAtScale1;
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        // A new state for each scale starts without a chosen port, so the click below has to make
        // the choice.
        MonitorState fresh{link};
        HeadlessGui gui{fresh, scale};
        gui.frames(2);
        gui.click(gui.monitorId("COM Port"));
        // An entry's id is made from its index and text, and the text comes from the list filled
        // by the frames above.
        gui.click(gui.comboEntryId(1, com_ports_list[1].c_str()));
        gui.frames(2);
        ASSERT_EQ(fresh.selectedPort, 1);
        const std::string glyphs = gui.glyphsDrawnBy(gui.monitorWindow());
        const size_t box = glyphs.find("RefreshList") + std::string("RefreshList").size();
        // The closed box's text lies between the button's label and the box's own label in the
        // drawn glyphs. The second search starts at box so that an earlier "COMPort" cannot end
        // the range.
        const std::string shown = glyphs.substr(box, glyphs.find("COMPort", box) - box);
        // rfind from position 0 tests for a prefix: the node comes first, whatever is clipped at
        // the end.
        EXPECT_EQ(shown.rfind("/dev/ttyUSB9-FT232R", 0), 0u) << shown;
        if (scale == 1.0f) shownAtScale1 = shown;
        EXPECT_EQ(shown, shownAtScale1);
    }
}

}  // namespace
