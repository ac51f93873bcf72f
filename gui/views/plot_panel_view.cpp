/*
 * Draws the plot panel anew each frame and applies the user's input to the panel as it goes. The
 * controls and legend come first and change the view; the plot area then turns the view into a
 * mapping from data to pixels, which the grid, the series and the pointer handling share. Each
 * series passes through its trace into one shared point buffer and from there to the GL lines.
 * Pointer input is handled last, so a pan or zoom shows in the next frame's mapping.
 */
#include "gui/views/plot_panel_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/drawing/gl_lines.h"
#include "gui/widgets/layout_scale.h"
#include "gui/widgets/item_observer.h"

namespace {

// Sixteen colours that stand apart on the dark frame colour.
constexpr uint32_t kSeriesColours[plot::kMaxSeries] = {
    IM_COL32(0x4e, 0xa8, 0xff, 255), IM_COL32(0xff, 0x8c, 0x1a, 255), IM_COL32(0x4c, 0xd9, 0x64, 255),
    IM_COL32(0xff, 0x4d, 0x6a, 255), IM_COL32(0xc0, 0x84, 0xfc, 255), IM_COL32(0xf5, 0xe0, 0x42, 255),
    IM_COL32(0x2d, 0xd4, 0xd0, 255), IM_COL32(0xff, 0x9d, 0xe0, 255), IM_COL32(0xa3, 0xe6, 0x35, 255),
    IM_COL32(0xd4, 0xa5, 0x74, 255), IM_COL32(0x93, 0xc5, 0xfd, 255), IM_COL32(0xfd, 0xba, 0x74, 255),
    IM_COL32(0x86, 0xef, 0xac, 255), IM_COL32(0xfd, 0xa4, 0xaf, 255), IM_COL32(0xe5, 0xe7, 0xeb, 255),
    IM_COL32(0xa8, 0xa2, 0x9e, 255)};
const ImU32 kGridColour = IM_COL32(255, 255, 255, 40);
const ImU32 kTickTextColour = IM_COL32(200, 200, 200, 255);
const ImU32 kPointerColour = IM_COL32(255, 255, 255, 110);
constexpr float kLineThickness = 1.0f;
constexpr float kThinning = 0.25f;  // pixels a dropped point may lie off the line drawn
// This and kFieldWidth go through scaled() where they are used; the line thickness and the
// thinning are plain pixels.
constexpr float kYLabelWidth = 64;
constexpr float kFieldWidth = 90;
constexpr float kWheelZoom = 1.25f;

using Mapping = plot::ScreenMapping;

ImVec2 onScreen(plot::ScreenPoint point) { return ImVec2(point.x, point.y); }

// Each series' colour and label; a hidden series' label is greyed and its colour hollow.
void drawLegend(PlotPanel& panel) {
    const plot::PlotData& data = panel.feed.data;
    const float swatch = ImGui::GetTextLineHeight();
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        ImGui::SameLine();
        // The entries share the name "##Series", so the index on the ID stack is what tells their
        // clicks apart.
        ImGui::PushID(static_cast<int>(index));
        // Kept from before the click: the colour push and pop below both test this copy, so they
        // stay paired in the frame where a click flips the view's flag.
        const bool hidden = panel.view.hidden[index];
        const std::string& label = data.series(index).label;
        // The width of swatch, gap and label together, needed before drawing to decide whether the
        // entry still fits on the row.
        const ImVec2 size(swatch + scaled(4) + ImGui::CalcTextSize(label.c_str()).x, swatch);
        // Many series wrap onto rows of their own rather than run off the plot's edge.
        if (ImGui::GetContentRegionAvail().x < size.x) ImGui::NewLine();
        // Taken before the Selectable moves the cursor on; the swatch and label are painted over
        // the Selectable from here.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (hidden) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        if (ImGui::Selectable("##Series", false, 0, size)) panel.view.hidden[index] = !hidden;
        noteItem();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 corner(at.x + swatch * 0.8f, at.y + swatch * 0.8f);
        const ImVec2 inset(at.x + swatch * 0.2f, at.y + swatch * 0.2f);
        if (hidden) draw->AddRect(inset, corner, plotSeriesColour(index));
        else draw->AddRectFilled(inset, corner, plotSeriesColour(index));
        draw->AddText(ImVec2(at.x + swatch + scaled(4), at.y), ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
        if (hidden) ImGui::PopStyleColor(1);
        ImGui::PopID();
    }
}

void drawControls(PlotPanel& panel) {
    plot::PlotView& view = panel.view;
    const plot::PlotData& data = panel.feed.data;
    // The checkbox works on a copy, so that the change goes through setPaused, which is given the
    // data too. The axis below is handled in the same way.
    bool paused = view.paused;
    if (ImGui::Checkbox("Pause", &paused)) plot::setPaused(view, data, paused);
    noteItem();
    ImGui::SameLine();
    bool timeAxis = view.axis == plot::XAxis::Time;
    if (ImGui::Checkbox("Time axis", &timeAxis)) {
        plot::setAxis(view, data, timeAxis ? plot::XAxis::Time : plot::XAxis::SampleNumber);
    }
    noteItem();
    ImGui::SameLine();
    ImGui::Checkbox("Fixed y", &view.fixedY);
    noteItem();
    if (view.fixedY) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(scaled(kFieldWidth));
        ImGui::InputDouble("min", &view.yMin, 0, 0, "%g");
        noteItem();
        ImGui::SameLine();
        ImGui::SetNextItemWidth(scaled(kFieldWidth));
        ImGui::InputDouble("max", &view.yMax, 0, 0, "%g");
        noteItem();
    }
    drawLegend(panel);
}

// A line of the grid as a rectangle one pixel across, on the pixels a line one pixel
// thick covers most: software GL draws a rectangle as one, and without a line's fringe.
void gridLine(ImDrawList* draw, ImVec2 from, ImVec2 to) {
    // Both edges round alike, so a line keeps its width of one pixel: 10.4 to 11.4 becomes 10 to
    // 11, and 10.6 to 11.6 becomes 11 to 12.
    const auto pixel = [](float at) { return std::floor(at + 0.5f); };
    draw->AddRectFilled(ImVec2(pixel(from.x), pixel(from.y)), ImVec2(pixel(to.x), pixel(to.y)), kGridColour);
}

void drawGrid(ImDrawList* draw, const Mapping& map, plot::XAxis axis) {
    const ImVec2 labelSize = ImGui::CalcTextSize("0");
    const std::vector<double> yTicks = plot::roundTicks(map.y.from, map.y.to, 8);
    // The labels are formatted for the distance between ticks; with fewer than two ticks there is
    // none to measure, so 1 stands in.
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1;
    for (const double tick : yTicks) {
        const float y = map.screenY(tick);
        gridLine(draw, ImVec2(map.from.x, y), ImVec2(map.to.x, y + 1));
        const std::string text = plot::tickLabel(tick, yStep);
        const float width = ImGui::CalcTextSize(text.c_str()).x;
        // Right-aligned against the plot's left edge with a small gap, and centred on the tick's
        // height.
        draw->AddText(ImVec2(map.from.x - width - scaled(6), y - labelSize.y / 2), kTickTextColour, text.c_str());
    }
    const std::vector<double> xTicks = plot::roundTicks(map.x.from, map.x.to, 10);
    const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 1;
    for (const double tick : xTicks) {
        const float x = map.screenX(tick);
        gridLine(draw, ImVec2(x, map.from.y), ImVec2(x + 1, map.to.y));
        const std::string text = plot::tickLabel(tick, xStep) + (axis == plot::XAxis::Time ? " s" : "");
        const float width = ImGui::CalcTextSize(text.c_str()).x;
        draw->AddText(ImVec2(x - width / 2, map.to.y + scaled(2)), kTickTextColour, text.c_str());
    }
}

void drawSeries(PlotPanel& panel, ImDrawList* draw, const Mapping& map) {
    const plot::PlotData& data = panel.feed.data;
    // The buffer lives in the panel, so its storage is used again for each series and frame.
    std::vector<plot::ScreenPoint>& screen = panel.screenPoints;
    beginGlLines(panel.lines);
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        // Skipped before the trace, so a hidden series costs no tracing; its trace stays as it was
        // when last shown.
        if (panel.view.hidden[index]) continue;
        panel.traces[index].trace(data.series(index).samples, data.clears(), panel.view.axis, map, kThinning, screen);
        static_assert(sizeof(plot::ScreenPoint) == sizeof(ImVec2), "screen points are ImVec2's");
        // The points are handed over without a copy, so ScreenPoint must hold x and then y as
        // ImVec2 does; the assert above checks the size alone.
        const ImVec2* vertices = reinterpret_cast<const ImVec2*>(screen.data());
        // A single point makes no line, so it is drawn as a dot.
        if (screen.size() == 1) draw->AddCircleFilled(vertices[0], kLineThickness, plotSeriesColour(index));
        addSharpPolyline(panel.lines, draw, vertices, static_cast<int>(screen.size()), plotSeriesColour(index));
    }
    endGlLines(panel.lines, draw);
}

std::string readoutText(const plot::PlotData& data, const plot::Readout& readout, plot::XAxis axis) {
    // Each piece of the text is built here in turn; snprintf cuts a piece at 127 bytes, so a long
    // label cannot run past the array.
    char line[128];
    std::snprintf(line, sizeof line, "sample %llu", static_cast<unsigned long long>(readout.sampleNumber));
    std::string text = line;
    if (axis == plot::XAxis::Time) {
        std::snprintf(line, sizeof line, " at %.3f s", readout.time);
        text += line;
    }
    for (size_t index = 0; index < readout.values.size(); ++index) {
        // A series without a value at this sample gets no row in the readout.
        if (!readout.values[index]) continue;
        std::snprintf(line, sizeof line, "\n%s: %.10g", data.series(index).label.c_str(), *readout.values[index]);
        text += line;
    }
    return text;
}

// The wheel, a drag and a double click on the plot; the readout under the pointer.
void handlePointer(PlotPanel& panel, const Mapping& map, ImDrawList* draw) {
    // The item tests below ask about the last item submitted, which must still be the plot area's
    // button: submit no other widget between it and this call.
    plot::PlotView& view = panel.view;
    const plot::PlotData& data = panel.feed.data;
    const ImGuiIO& io = ImGui::GetIO();
    // Tested before the hover check, so a drag that began on the plot goes on when the pointer
    // leaves it. The threshold of 0 lets the first pixel of movement count.
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f) && io.MouseDelta.x != 0) {
        // Pixels become data units by the share of the plot's width: 50 pixels on a plot 500 wide
        // that spans 20 seconds are 2 seconds.
        plot::panView(view, data, io.MouseDelta.x / (map.to.x - map.from.x) * map.x.span());
    }
    if (!ImGui::IsItemHovered(0)) return;
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) plot::followView(view);
    // One notch up gives the factor 1 / 1.25 = 0.8 and one notch down 1.25, so the two cancel out.
    // The data's x under the pointer goes along with it.
    if (io.MouseWheel != 0) plot::zoomView(view, data, std::pow(kWheelZoom, -io.MouseWheel), map.dataX(io.MousePos.x));
    const std::optional<plot::Readout> readout = plot::readoutAt(data, view.axis, map.dataX(io.MousePos.x));
    if (!readout) return;
    // The x of the sample found, not of the pointer, so the line stands on the sample whose values
    // are shown.
    const double x = view.axis == plot::XAxis::Time ? readout->time : static_cast<double>(readout->sampleNumber);
    const float screenX = map.screenX(x);
    draw->AddLine(ImVec2(screenX, map.from.y), ImVec2(screenX, map.to.y), kPointerColour);
    // The text holds labels from the device, so it is passed as an argument: a '%' in a label must
    // not be read as a format.
    ImGui::SetTooltip("%s", readoutText(data, *readout, view.axis).c_str());
}

void drawPlotArea(PlotPanel& panel) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float bottom = ImGui::GetTextLineHeight() + scaled(4);
    // Claims the area as one item, so that presses on it belong to the plot. Dear ImGui does not
    // accept a size of zero here, hence the minimum of 1.
    ImGui::InvisibleButton("##PlotArea", ImVec2(std::max(available.x, 1.0f), std::max(available.y, 1.0f)));
    noteItem();
    Mapping map;
    // The margins leave room for the y labels on the left and one line of x labels below.
    map.from = {origin.x + scaled(kYLabelWidth), origin.y + scaled(4)};
    map.to = {origin.x + available.x - scaled(8), origin.y + available.y - bottom};
    // Too small to draw, and the width is a divisor when a drag is turned into data units.
    if (map.to.x - map.from.x < 2 || map.to.y - map.from.y < 2) return;
    map.x = plot::viewRange(panel.view, panel.feed.data);
    // The y range is worked out for the x range shown, so map.x must be set first.
    map.y = plot::yRangeFor(panel.view, panel.feed.data, map.x);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    drawGrid(draw, map, panel.view.axis);
    // Clipping starts after the grid, as the tick labels lie outside the plot's rectangle.
    draw->PushClipRect(onScreen(map.from), onScreen(map.to), true);
    drawSeries(panel, draw, map);
    handlePointer(panel, map, draw);
    draw->PopClipRect();
}

}  // namespace

// The remainder keeps any index inside the table; from kMaxSeries on the colours repeat.
uint32_t plotSeriesColour(size_t series) { return kSeriesColours[series % plot::kMaxSeries]; }

void drawPlotPanel(PlotPanel& panel) {
    drawControls(panel);
    drawPlotArea(panel);
}
