// The painted backgrounds over a recording framebuffer, with the monitor window drawn
// headless and the draw lists' callbacks run as the renderer runs them.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_link.h"
#include "gui/drawing/background_fill.h"
#include "gui/views/plot_panel.h"
#include "headless_gui.h"

namespace {

struct Fill {
    int x, y, width, height;
    unsigned char rgb[3];
};

constexpr float kClearColour[3] = {0.45f, 0.55f, 0.60f};

std::vector<Fill> fills;

// What the style's layers blend to, as a driver that rounds would read it back.
void expectedColours(unsigned char window[3], unsigned char history[3]) {
    float windowColour[3];
    float panel[3];
    blendedBackgrounds(kClearColour, windowColour, panel);
    for (int channel = 0; channel < 3; ++channel) {
        window[channel] = static_cast<unsigned char>(std::lround(windowColour[channel]));
        history[channel] = static_cast<unsigned char>(std::lround(panel[channel]));
    }
}

// The window's colour above y 676 and below 44 (the panel's rows, counted from the
// bottom), and at the sides; the panel's inside.
void readBack(int x, int y, unsigned char rgb[3]) {
    unsigned char window[3];
    unsigned char history[3];
    expectedColours(window, history);
    const bool inPanel = x >= 8 && x < 1272 && y >= 44 && y < 676;
    for (int channel = 0; channel < 3; ++channel) rgb[channel] = inPanel ? history[channel] : window[channel];
}

void recordFill(int x, int y, int width, int height, const unsigned char rgb[3]) {
    fills.push_back({x, y, width, height, {rgb[0], rgb[1], rgb[2]}});
}

void runCallbacks() {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        const ImDrawList* drawList = data->CmdLists[list];
        for (const ImDrawCmd& command : drawList->CmdBuffer) {
            if (command.UserCallback != nullptr) command.UserCallback(drawList, &command);
        }
    }
}

bool same(const unsigned char a[3], const unsigned char b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

class PaintedBackgrounds : public FakeLinkTest {
protected:
    PaintedBackgrounds() {
        access.clearColor[0] = kClearColour[0];
        access.clearColor[1] = kClearColour[1];
        access.clearColor[2] = kClearColour[2];
        access.fill = recordFill;
        access.read = readBack;
        fills.clear();
    }
    ~PaintedBackgrounds() override { useFramebufferAccess(nullptr); }

    // A frame as the program draws it, its callbacks run at render time.
    void frame() {
        gui.frame();
        runCallbacks();
    }

    // The window shows from its second frame; the layers drawn there are read back.
    void readBackTheLayers() {
        useFramebufferAccess(&access);
        frame();
        frame();
        ASSERT_TRUE(backgroundsFilled());
        fills.clear();
    }

    FramebufferAccess access;
    MonitorState state{link};
    HeadlessGui gui{state};
};

// Only a fill of the whole framebuffer is a plain clear on software GL; every other
// fill is drawn, so the panel, most of the window, must come with the clear.
TEST_F(PaintedBackgrounds, ThePanelsColourClearsEverythingAndOnlyTheBandsAroundThePanelAreDrawn) {
    readBackTheLayers();
    frame();
    unsigned char window[3];
    unsigned char history[3];
    expectedColours(window, history);
    ASSERT_FALSE(fills.empty());
    const Fill& first = fills.front();
    EXPECT_EQ((std::vector<int>{first.x, first.y, first.width, first.height}), (std::vector<int>{0, 0, 1280, 720}));
    EXPECT_TRUE(same(first.rgb, history));
    long drawnArea = 0;
    for (size_t index = 1; index < fills.size(); ++index) {
        const Fill& band = fills[index];
        SCOPED_TRACE(index);
        EXPECT_TRUE(same(band.rgb, window));
        const bool overPanel = band.x < 1272 && band.x + band.width > 8 && band.y < 676 && band.y + band.height > 44;
        EXPECT_FALSE(overPanel);
        drawnArea += static_cast<long>(band.width) * band.height;
    }
    EXPECT_EQ(drawnArea, 1280L * 720 - 1264L * 632) << "the window's colour exactly around the panel";
}

ImRect childRect(const char* name) {
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::string(window->Name).find(name) != std::string::npos) return window->Rect();
    }
    return ImRect();
}

// A band in framebuffer rows (from the bottom) laid over a panel's screen rectangle.
bool overlaps(const Fill& band, const ImRect& panel) {
    return band.x < panel.Max.x && band.x + band.width > panel.Min.x && 720 - band.y > panel.Min.y &&
           720 - (band.y + band.height) < panel.Max.y;
}

// The plot is a second panel of the text's colour: it comes with the clear too, and
// the window's colour goes only around the two panels and into the gap between them.
TEST_F(PaintedBackgrounds, ThePlotsPanelComesWithTheClearAndTheWindowsColourFillsTheGapAboveTheText) {
    readBackTheLayers();
    setPlot(state.plot, state.historyStore, true);
    frame();
    fills.clear();
    frame();
    const ImRect plot = childRect("/##Plot");
    const ImRect text = childRect("/##History");
    ASSERT_GT(plot.GetArea(), 0);
    ASSERT_LT(plot.Max.y, text.Min.y);
    unsigned char window[3];
    unsigned char history[3];
    expectedColours(window, history);
    ASSERT_FALSE(fills.empty());
    EXPECT_TRUE(same(fills.front().rgb, history));
    long drawnArea = 0;
    for (size_t index = 1; index < fills.size(); ++index) {
        const Fill& band = fills[index];
        SCOPED_TRACE(index);
        EXPECT_TRUE(same(band.rgb, window));
        EXPECT_FALSE(overlaps(band, plot));
        EXPECT_FALSE(overlaps(band, text));
        drawnArea += static_cast<long>(band.width) * band.height;
    }
    EXPECT_EQ(drawnArea, std::lround(1280.0f * 720 - plot.GetArea() - text.GetArea()));
}

// Where the window leaves part of the framebuffer free, that part keeps the clear colour.
TEST_F(PaintedBackgrounds, WhatLiesOutsideTheWindowKeepsTheClearColour) {
    readBackTheLayers();
    ImGui::GetIO().DisplaySize = ImVec2(1300, 720);
    frame();
    const unsigned char clear[3] = {115, 140, 153};
    int clearFills = 0;
    for (const Fill& fill : fills) {
        if (!same(fill.rgb, clear)) continue;
        ++clearFills;
        EXPECT_EQ((std::vector<int>{fill.x, fill.y, fill.width, fill.height}), (std::vector<int>{1280, 0, 20, 720}));
    }
    EXPECT_EQ(clearFills, 1);
}

}  // namespace
