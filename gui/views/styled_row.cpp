/*
 * Cuts a row into runs of one style and draws them from left to right, each starting where the
 * last one's measured width ended. Colours pass between Dear ImGui's packed form and plain
 * 0xRRGGBB, which the palette takes; it is also given the background, so that it can choose
 * colours for it.
 */
#include "gui/views/styled_row.h"

#include <algorithm>

#include "terminal/palette.h"

namespace {

uint32_t rgbOf(ImU32 colour) {
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    // Adding 0.5 rounds to the nearest step, so a channel that comes back from float as 199.99 is
    // 200 again, not 199. Alpha is dropped.
    const auto channel = [](float x) { return static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (channel(c.x) << 16) | (channel(c.y) << 8) | channel(c.z);
}

ImU32 colourOf(uint32_t rgb) { return IM_COL32((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 255); }

// The history's background as the window paints it: the frame colour over the window's.
uint32_t panelBackground() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec4 frame = style.Colors[ImGuiCol_FrameBg];
    const ImVec4 window = style.Colors[ImGuiCol_WindowBg];
    // Each channel is weighted by the frame's alpha: a frame of 0.4 at alpha 0.5 over a window of
    // 0.2 gives 0.3.
    const ImVec4 mixed(frame.x * frame.w + window.x * (1 - frame.w), frame.y * frame.w + window.y * (1 - frame.w),
                       frame.z * frame.w + window.z * (1 - frame.w), 1.0f);
    return rgbOf(ImGui::ColorConvertFloat4ToU32(mixed));
}

// Moves at to the run's right edge, where the caller's next run begins.
void drawRun(ImDrawList& drawList, const RowFont& font, ImVec2& at, const char* begin, const char* end,
             const terminal::DrawColours& colours) {
    const float width = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, begin, end).x;
    if (colours.hasBackground) {
        drawList.AddRectFilled(at, ImVec2(at.x + width, at.y + font.rowHeight), colourOf(colours.background));
    }
    drawList.AddText(font.font, font.size, at, colourOf(colours.foreground), begin, end);
    if (colours.underline) {
        const float y = at.y + font.size;
        drawList.AddLine(ImVec2(at.x, y), ImVec2(at.x + width, y), colourOf(colours.foreground));
    }
    at.x += width;
}

}  // namespace

void drawStyledRow(ImDrawList& drawList, const RowFont& font, ImVec2 at, const StyledRow& row, ImU32 defaultColour) {
    const char* text = row.text.data();
    // An unstyled row is drawn in one call, in defaultColour as given, its alpha included.
    if (row.spans.empty()) {
        drawList.AddText(font.font, font.size, at, defaultColour, text + row.from, text + row.to);
        return;
    }
    const uint32_t defaultRgb = rgbOf(defaultColour);
    const uint32_t background = panelBackground();
    terminal::TextStyle style;
    size_t next = 0;
    while (next < row.spans.size() && row.spans[next].from <= row.from) style = row.spans[next++].style;
    for (size_t from = row.from; from < row.to;) {
        // The run ends at the next span or the row's end: for the row [10, 30) and spans from 0
        // and 20, the runs are [10, 20) and [20, 30). Spans must be in order of from.
        const size_t to = next < row.spans.size() ? std::min<size_t>(row.spans[next].from, row.to) : row.to;
        drawRun(drawList, font, at, text + from, text + to, terminal::drawColours(style, defaultRgb, background));
        from = to;
        if (next < row.spans.size() && row.spans[next].from <= from) style = row.spans[next++].style;
    }
}
