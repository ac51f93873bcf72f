// The plot in the window, headless: "Plot" in the history's menu splits the history area
// (the plot above, the text below) and "Save plot data" joins the menu while it is on;
// the received lines' series are drawn in their colours with their labels in the legend;
// the wheel, a drag, a double click and the legend act on the view; "Save plot data"
// writes the samples; a 17th series is one console line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/drawing/gl_lines.h"
#include "gui/views/plot_panel_view.h"
#include "history_menu_fixture.h"
#include "in_home.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

std::string labelledLines(int from, int count) {
    std::string lines;
    char line[64];
    for (int n = from; n < from + count; ++n) {
        std::snprintf(line, sizeof line, "sin:%d,cos:%d\r\n", n % 50, -(n % 30));
        lines += line;
    }
    return lines;
}

class PlotWindow : public HistoryMenu {
protected:
    PlotWindow() {
        connectLink();
        gui.frames(2);
        console.clear();
    }
    // A test that hands the plot the GL's lines leaves them unused however it ends.
    ~PlotWindow() override { useLineAccess(nullptr); }
    ImGuiWindow* plotWindow() const {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::string(window->Name).find("/##Plot") != std::string::npos) return window;
        }
        return nullptr;
    }
    ImRect plotArea() const { return gui.items().at(plotWindow()->GetID("##PlotArea")); }
    ImGuiID legendEntry(int series) const {
        const ImGuiID seed = ImHashData(&series, sizeof series, plotWindow()->ID);
        return ImHashStr("##Series", 0, seed);
    }
    // Vertices the plot drew in the colour.
    int verticesIn(uint32_t colour) const {
        int count = 0;
        for (const ImDrawVert& vertex : plotWindow()->DrawList->VtxBuffer) count += vertex.col == colour ? 1 : 0;
        return count;
    }
    std::string menuGlyphs() {
        ImGuiWindow* menu = openMenu();
        const std::string glyphs = menu != nullptr ? gui.glyphsDrawnBy(menu) : "";
        gui.rightClickAt(ImVec2(2, 2));
        return glyphs;
    }
};

TEST_F(PlotWindow, PlotIsTheLastOfTheSecondGroupAndSplitsTheHistoryAreaThePlotAbove) {
    const ImRect before = gui.historyWindow()->Rect();
    EXPECT_EQ(menuGlyphs(), "CopyhistorySavehistoryStartloggingFullhistoryShowtimestampsViewashexColoursCRstartsalineShowsentPlotLinesettingsDTRRTSResetdevice");
    choose("Plot");
    gui.frames(2);
    ASSERT_NE(plotWindow(), nullptr);
    const ImRect plot = plotWindow()->Rect();
    const ImRect text = gui.historyWindow()->Rect();
    EXPECT_EQ(plot.Min.y, before.Min.y) << "the plot above";
    EXPECT_LT(plot.Max.y, text.Min.y);
    EXPECT_EQ(text.Max.y, before.Max.y) << "the text below, to the same bottom";
    EXPECT_EQ(plot.GetWidth(), before.GetWidth());
    EXPECT_GT(plot.GetHeight(), text.GetHeight() * 0.8f);
    EXPECT_EQ(menuGlyphs(),
              "CopyhistorySavehistoryStartloggingSaveplotdataFullhistoryShowtimestampsViewashexColoursCRstartsalineShowsentPlotLinesettingsDTRRTSResetdevice");
    EXPECT_EQ(checked(), (std::vector<std::string>{"Colours", "Show sent", "Plot", "DTR", "RTS"}));
    // The menu opens from the plot too.
    gui.rightClickAt(plot.GetCenter());
    ASSERT_NE(gui.topPopup(), nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(gui.topPopup()).rfind("CopyhistorySavehistory", 0), 0u);
    gui.rightClickAt(ImVec2(2, 2));
    choose("Plot");
    gui.frames(2);
    EXPECT_EQ(plotWindow(), nullptr);
    EXPECT_EQ(gui.historyWindow()->Rect().Min.y, before.Min.y) << "off, the history is as before";
    EXPECT_EQ(gui.historyWindow()->Rect().Max.y, before.Max.y);
}

TEST_F(PlotWindow, DrawsEachSeriesInItsColourWithItsLabelInTheLegendAndAReadoutAtThePointer) {
    receive("before 5 6\n", 0);
    choose("Plot");
    receive(labelledLines(0, 300), 10);
    // The store's lines from before the plot count: series 1 and 2, then sin and cos.
    ASSERT_EQ(state.plot.feed.data.seriesCount(), 4u);
    EXPECT_EQ(state.plot.feed.data.series(0).label, "1");
    EXPECT_EQ(state.plot.feed.data.series(2).label, "sin");
    EXPECT_EQ(state.plot.feed.data.sampleCount(), 301u);
    const std::string glyphs = gui.glyphsDrawnBy(plotWindow());
    for (const char* label : {"Pause", "Timeaxis", "Fixedy", "sin", "cos"}) {
        EXPECT_NE(glyphs.find(label), std::string::npos) << label;
    }
    EXPECT_GT(verticesIn(plotSeriesColour(0)), 0) << "a sample alone is a dot";
    // More than the legend's square: the thinned polyline of each wave's ramps.
    for (size_t series = 2; series < 4; ++series) EXPECT_GT(verticesIn(plotSeriesColour(series)), 20) << series;
    gui.moveTo(plotArea().GetCenter());
    gui.frame();
    ASSERT_NE(gui.tooltip(), nullptr);
    const std::string readout = gui.glyphsDrawnBy(gui.tooltip());
    EXPECT_EQ(readout.rfind("sample", 0), 0u) << readout;
    EXPECT_NE(readout.find("sin:"), std::string::npos) << readout;
    EXPECT_NE(readout.find("cos:-"), std::string::npos) << readout;
    // A click on a legend entry hides its series, another shows it.
    gui.click(legendEntry(2));
    EXPECT_TRUE(state.plot.view.hidden[2]);
    EXPECT_LT(verticesIn(plotSeriesColour(2)), 20) << "only its hollow square in the legend";
    gui.click(legendEntry(2));
    EXPECT_GT(verticesIn(plotSeriesColour(2)), 20);
}

TEST_F(PlotWindow, TheWheelZoomsADragPansAndStopsFollowingADoubleClickFollowsAgain) {
    choose("Plot");
    receive(labelledLines(0, 3000), 0);
    const ImVec2 centre = plotArea().GetCenter();
    gui.scroll(centre, 1);
    gui.frame();
    EXPECT_FLOAT_EQ(static_cast<float>(state.plot.view.span), 800.0f);
    EXPECT_TRUE(state.plot.view.following) << "zoomed while following, it still follows";
    gui.moveTo(centre);
    gui.press();
    gui.moveTo(ImVec2(centre.x + 200, centre.y));
    gui.release();
    EXPECT_FALSE(state.plot.view.following);
    const plot::XRange dragged = plot::viewRange(state.plot.view, state.plot.feed.data);
    EXPECT_LT(dragged.to, 2999 - 100);
    receive(labelledLines(3000, 100), 100);
    EXPECT_EQ(plot::viewRange(state.plot.view, state.plot.feed.data).to, dragged.to) << "it stays put";
    gui.clickAt(centre);
    gui.clickAt(centre);
    EXPECT_TRUE(state.plot.view.following);
    EXPECT_EQ(plot::viewRange(state.plot.view, state.plot.feed.data).to, 3099);
    // Pause holds the range while lines arrive.
    gui.click(plotWindow()->GetID("Pause"));
    receive(labelledLines(3100, 50), 200);
    EXPECT_EQ(plot::viewRange(state.plot.view, state.plot.feed.data).to, 3099);
    gui.click(plotWindow()->GetID("Pause"));
    EXPECT_EQ(plot::viewRange(state.plot.view, state.plot.feed.data).to, 3149);
}

TEST_F(PlotWindow, SavePlotDataWritesEverySampleToTheLogFolderAndNamesTheFile) {
    test_support::InTimeZone zone("UTC0");
    test_support::TempDir home;
    test_support::InHome inHome(home.path());
    choose("Plot");
    receive(labelledLines(0, 500), 0);
    console.clear();
    choose("Save plot data");
    const std::filesystem::path folder = std::filesystem::path(home.path()) / "Documents" / "Serial Monitor";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".csv");
    EXPECT_EQ(console.out(), "Saved the plot data to " + files[0].u8string() + " (500 samples)\n");
    std::ifstream csv(files[0]);
    std::vector<std::string> rows;
    for (std::string row; std::getline(csv, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 501u);
    EXPECT_EQ(rows[0], "sample,time,sin,cos");
    EXPECT_EQ(rows[500].substr(0, 4), "499,");
    EXPECT_EQ(rows[500].substr(rows[500].size() - 7), ",49,-19") << rows[500];
}

TEST_F(PlotWindow, ASeventeenthLabelIsOneConsoleLineWithItsControlBytesBlankAndSixteenLabelsWrap) {
    choose("Plot");
    std::string line;
    for (int series = 1; series <= 16; ++series) line += "s" + std::to_string(series) + ":1 ";
    receive(line + "new\x1b" "one:2 later:3\n" + line + "new\x1b" "one:2\n", 0);
    EXPECT_EQ(console.out(), "The plot shows 16 series: \"new one\" and any later new label are not plotted\n");
    EXPECT_EQ(state.plot.feed.data.seriesCount(), 16u);
    // Their legend wraps inside the plot's width.
    for (int series = 0; series < 16; ++series) {
        EXPECT_LE(gui.items().at(legendEntry(series)).Max.x, plotWindow()->Rect().Max.x) << series;
    }
    EXPECT_GT(gui.items().at(legendEntry(15)).Min.y, gui.items().at(legendEntry(0)).Max.y);
}

// Where the GL draws lines, the series go to it as line strips in their colours, drawn at
// their place among the plot's commands and clipped to the plot.
std::vector<GlLines> drawnLines;
void recordLines(const GlLines& lines) { drawnLines.push_back(lines); }

TEST_F(PlotWindow, WhereTheGlDrawsLinesEachSeriesIsOneStripInItsColourInsideThePlot) {
    const LineAccess access{recordLines};
    useLineAccess(&access);
    drawnLines.clear();
    choose("Plot");
    receive(labelledLines(0, 300), 10);
    const ImDrawList& list = *plotWindow()->DrawList;
    const auto ours = std::find_if(list.CmdBuffer.begin(), list.CmdBuffer.end(),
                                   [this](const ImDrawCmd& command) { return command.UserCallbackData == &state.plot.lines; });
    ASSERT_NE(ours, list.CmdBuffer.end());
    ASSERT_NE(ours + 1, list.CmdBuffer.end());
    EXPECT_EQ((ours + 1)->UserCallback, ImDrawCallback_ResetRenderState) << "the renderer's state back after them";
    ImGui::GetDrawData()->DisplaySize = ImGui::GetIO().DisplaySize;
    ImGui::GetDrawData()->FramebufferScale = ImVec2(1, 1);
    ours->UserCallback(&list, &*ours);
    ASSERT_EQ(drawnLines.size(), 1u);
    const GlLines& lines = drawnLines[0];
    ASSERT_EQ(lines.strips.size(), 2u);
    const ImRect area = plotArea();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    for (size_t series = 0; series < 2; ++series) {
        const LineStrip& strip = lines.strips[series];
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImVec4(strip.rgba[0], strip.rgba[1], strip.rgba[2], strip.rgba[3])),
                  plotSeriesColour(series));
        EXPECT_GE(strip.count, 12u) << "each ramp of the wave its foot and top";
        EXPECT_LT(verticesIn(plotSeriesColour(series)), 20) << "only the legend's square drawn by Dear ImGui";
        for (unsigned point = strip.first; point < strip.first + strip.count; ++point) {
            const float x = (lines.points[2 * point] + 1) / 2 * display.x;
            const float y = (1 - lines.points[2 * point + 1]) / 2 * display.y;
            EXPECT_TRUE(x >= area.Min.x && x <= area.Max.x && y >= area.Min.y && y <= area.Max.y) << x << " " << y;
        }
    }
    // Clipped to the plot, in framebuffer rows counted from the bottom.
    EXPECT_GE(lines.scissor[0], area.Min.x);
    EXPECT_LE(lines.scissor[0] + lines.scissor[2], area.Max.x);
    EXPECT_GE(lines.scissor[1], display.y - area.Max.y);
    EXPECT_LE(lines.scissor[1] + lines.scissor[3], display.y - area.Min.y);
    EXPECT_GT(lines.scissor[2] * lines.scissor[3], area.GetArea() / 2);
}

// The GL's strips are not in the draw data, where the kept frame's damage looks: a triangle
// of no area over the plot's rows carries what they draw, so that a change of theirs alone
// repaints those rows.
TEST_F(PlotWindow, WhereTheGlDrawsLinesWhatTheyDrawIsMarkedInTheDrawData) {
    const LineAccess access{recordLines};
    useLineAccess(&access);
    choose("Plot");
    ImVec4 strips;  // where the strips draw
    const auto marker = [this, &strips] {
        const ImDrawList& list = *plotWindow()->DrawList;
        const auto ours = std::find_if(list.CmdBuffer.begin(), list.CmdBuffer.end(), [this](const ImDrawCmd& command) {
            return command.UserCallbackData == &state.plot.lines;
        });
        EXPECT_NE(ours, list.CmdBuffer.end());
        strips = ours->ClipRect;
        // The marker is the last triangle before the callback.
        const ImDrawCmd& drawn = *(ours - 1);
        const ImDrawIdx* last = &list.IdxBuffer[drawn.IdxOffset + drawn.ElemCount - 3];
        std::vector<ImDrawVert> corners;
        for (int corner = 0; corner < 3; ++corner) corners.push_back(list.VtxBuffer[drawn.VtxOffset + last[corner]]);
        return corners;
    };
    receive(labelledLines(0, 300), 10);
    const std::vector<ImDrawVert> before = marker();
    EXPECT_EQ(before[0].pos.x, before[1].pos.x);
    EXPECT_EQ(before[0].pos.x, before[2].pos.x) << "no area: no pixel";
    EXPECT_EQ(before[0].pos.y, strips.y);
    EXPECT_EQ(before[1].pos.y, strips.w) << "over every row the strips draw on";
    receive(labelledLines(300, 301), 2);
    const std::vector<ImDrawVert> after = marker();
    EXPECT_TRUE(before[0].col != after[0].col || before[1].col != after[1].col) << "new strips, a new mark";
}

}  // namespace
