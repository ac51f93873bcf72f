#include "gui/drawing/background_fill.h"

#include "gui/drawing/frame_damage.h"
#include "gui/drawing/pixel_box.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>

namespace {

// Read-back colours may differ from a float blend by the driver's rounding, no more.
constexpr float kRoundingSlack = 3.0f;
// Frames that may be read back before the layers are kept for good.
constexpr int kReadBackAttempts = 10;

struct Area {
    ImVec2 from;
    ImVec2 to;
};

struct Backgrounds {
    const FramebufferAccess* access = nullptr;
    bool known = false;
    int attemptsLeft = kReadBackAttempts;
    unsigned char window[3] = {};
    unsigned char history[3] = {};
    unsigned char clear[3] = {};  // the frame's clear colour, as the framebuffer holds it
    Area windowArea;
    Area historyArea;
    Area plotArea;  // empty while the plot is off
};

Backgrounds backgrounds;

// An area in framebuffer pixels, origin bottom left.
struct PixelRect {
    int x, y, width, height;
};

PixelRect pixelRectOf(const Area& area) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 scale = io.DisplayFramebufferScale;
    const int left = static_cast<int>(std::lround(area.from.x * scale.x));
    const int right = static_cast<int>(std::lround(area.to.x * scale.x));
    const int top = static_cast<int>(std::lround(area.from.y * scale.y));
    const int bottom = static_cast<int>(std::lround(area.to.y * scale.y));
    const int height = static_cast<int>(std::lround(io.DisplaySize.y * scale.y));
    return {left, height - bottom, right - left, bottom - top};
}

ImRect rectOf(const Area& area) { return ImRect(area.from, area.to); }

void fillArea(const Area& area, const unsigned char rgb[3]) {
    const PixelRect rect = pixelRectOf(area);
    if (rect.width > 0 && rect.height > 0) backgrounds.access->fill(rect.x, rect.y, rect.width, rect.height, rgb);
}

void fillAround(const Area& outer, const Area& inner, const unsigned char rgb[3]) {
    ImRect bands[4];
    const int count = bandsAround(rectOf(outer), rectOf(inner), bands);
    for (int band = 0; band < count; ++band) fillArea({bands[band].Min, bands[band].Max}, rgb);
}

// A fill of the whole framebuffer is a plain clear; a smaller one is drawn pixel by pixel
// on software GL. So the panel's colour, the largest area, goes everywhere at once, and the
// others only around what lies inside them.
// The plot, when on, is a second panel of the same colour right above the text's, both
// as wide as the window: the window's colour goes around the two and into the gap.
void fillBoth(const ImDrawList*, const ImDrawCmd*) {
    const Area display{ImVec2(0, 0), ImGui::GetIO().DisplaySize};
    fillArea(display, backgrounds.history);
    fillAround(display, backgrounds.windowArea, backgrounds.clear);
    const Area& plot = backgrounds.plotArea;
    const Area& history = backgrounds.historyArea;
    if (plot.to.y <= plot.from.y) {
        fillAround(backgrounds.windowArea, history, backgrounds.window);
        return;
    }
    const Area both{ImMin(plot.from, history.from), ImMax(plot.to, history.to)};
    fillAround(backgrounds.windowArea, both, backgrounds.window);
    if (history.from.y > plot.to.y) fillArea({ImVec2(both.from.x, plot.to.y), ImVec2(both.to.x, history.from.y)}, backgrounds.window);
}

bool near(const unsigned char read[3], const float expected[3]) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::fabs(read[channel] - expected[channel]) > kRoundingSlack) return false;
    }
    return true;
}

// A pixel a little inside the area's top left corner: inside the window's padding, or
// in the panel before its text is drawn, so nothing but the background lies there.
void readInside(const Area& area, unsigned char rgb[3]) {
    const PixelRect rect = pixelRectOf(area);
    const int inset = 4;
    backgrounds.access->read(rect.x + inset, rect.y + rect.height - 1 - inset, rgb);
}

void readWindow(const ImDrawList*, const ImDrawCmd*) { readInside(backgrounds.windowArea, backgrounds.window); }

// Accepts the colours read when they are what the style's layers blend to.
void readHistory(const ImDrawList*, const ImDrawCmd*) {
    readInside(backgrounds.historyArea, backgrounds.history);
    float window[3];
    float panel[3];
    blendedBackgrounds(backgrounds.access->clearColor, window, panel);
    backgrounds.known = near(backgrounds.window, window) && near(backgrounds.history, panel);
    if (!backgrounds.known) --backgrounds.attemptsLeft;
}

bool readingBack() { return backgrounds.access != nullptr && !backgrounds.known && backgrounds.attemptsLeft > 0; }

}  // namespace

void useFramebufferAccess(const FramebufferAccess* access) {
    backgrounds = Backgrounds();
    backgrounds.access = access;
    if (access == nullptr) return;
    for (int channel = 0; channel < 3; ++channel) {
        backgrounds.clear[channel] = static_cast<unsigned char>(std::lround(access->clearColor[channel] * 255));
    }
}

bool backgroundsFilled() { return backgrounds.access != nullptr && backgrounds.known; }

bool backgroundsSettled() { return !readingBack(); }

bool fillsUniformly(ImDrawCallback callback, const PixelBox& box) {
    if (callback != fillBoth || box.empty()) return false;
    for (const Area* area : {&backgrounds.historyArea, &backgrounds.plotArea}) {
        const PixelRect rect = pixelRectOf(*area);
        const PixelBox panel{rect.x, rect.y, rect.width, rect.height};
        if (intersection(panel, box) == box) return true;
    }
    return false;
}

uint64_t backgroundsStamp() {
    uint64_t stamp = backgroundsFilled();
    const auto add = [&stamp](float value) { stamp = mixHash(stamp, static_cast<uint64_t>(std::lround(value * 64)) ); };
    for (const Area* area : {&backgrounds.windowArea, &backgrounds.historyArea, &backgrounds.plotArea}) {
        add(area->from.x);
        add(area->from.y);
        add(area->to.x);
        add(area->to.y);
    }
    for (int channel = 0; channel < 3; ++channel) {
        stamp = mixHash(stamp, backgrounds.window[channel] | backgrounds.history[channel] << 8 | backgrounds.clear[channel] << 16);
    }
    return stamp;
}

void noteWindowBackground(ImVec2 from, ImVec2 to) {
    backgrounds.windowArea = {from, to};
    backgrounds.plotArea = Area();
    if (backgroundsFilled()) {
        ImGui::GetBackgroundDrawList()->AddCallback(fillBoth, nullptr);
    } else if (readingBack()) {
        ImGui::GetWindowDrawList()->AddCallback(readWindow, nullptr);
    }
}

void noteHistoryBackground(ImVec2 from, ImVec2 to) {
    backgrounds.historyArea = {from, to};
    if (readingBack()) ImGui::GetWindowDrawList()->AddCallback(readHistory, nullptr);
}

void notePlotBackground(ImVec2 from, ImVec2 to) { backgrounds.plotArea = {from, to}; }

int bandsAround(const ImRect& outer, const ImRect& inner, ImRect bands[4]) {
    ImRect hole = inner;
    hole.ClipWithFull(outer);
    if (hole.GetWidth() <= 0 || hole.GetHeight() <= 0) {
        bands[0] = outer;
        return 1;
    }
    const ImRect candidates[4] = {
        {outer.Min.x, outer.Min.y, outer.Max.x, hole.Min.y},  // above
        {outer.Min.x, hole.Max.y, outer.Max.x, outer.Max.y},  // below
        {outer.Min.x, hole.Min.y, hole.Min.x, hole.Max.y},    // left
        {hole.Max.x, hole.Min.y, outer.Max.x, hole.Max.y},    // right
    };
    int count = 0;
    for (const ImRect& band : candidates) {
        if (band.GetWidth() > 0 && band.GetHeight() > 0) bands[count++] = band;
    }
    return count;
}

void blendedBackgrounds(const float clearColor[3], float window[3], float history[3]) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float clear[3] = {clearColor[0] * 255, clearColor[1] * 255, clearColor[2] * 255};
    blendOver(style.Colors[ImGuiCol_WindowBg], clear, window);
    blendOver(style.Colors[ImGuiCol_FrameBg], window, history);
    blendOver(style.Colors[ImGuiCol_FrameBg], history, history);
}

void blendOver(const ImVec4& over, const float under[3], float out[3]) {
    const float colour[3] = {over.x, over.y, over.z};
    for (int channel = 0; channel < 3; ++channel) {
        out[channel] = colour[channel] * 255.0f * over.w + under[channel] * (1.0f - over.w);
    }
}
