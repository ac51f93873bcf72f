// Polylines of one opaque colour drawn by the GL as line strips rather than as Dear
// ImGui's quads, for the same pixels: software GL rasterises a quad as two triangles that
// each shade every pixel block the line crosses, sampling the font texture and blending;
// a line strip's segment is one primitive, shaded with a plain colour. The GL calls are
// the entry's; without them (tests, the headless window) Dear ImGui draws the polylines.
#pragma once

#include <imgui.h>

#include <vector>

struct LineStrip {
    unsigned first = 0;  // of GlLines::points, in points
    unsigned count = 0;
    float rgba[4] = {};
};

// One frame's strips, all in one clip rectangle.
struct GlLines {
    std::vector<float> points;  // x, y pairs in normalized device coordinates
    std::vector<LineStrip> strips;
    int scissor[4] = {};  // x, y, width, height in framebuffer pixels, origin bottom left
};

struct LineAccess {
    void (*draw)(const GlLines& lines) = nullptr;
};

// Null (the default) leaves the polylines to Dear ImGui; access must outlive every frame.
void useLineAccess(const LineAccess* access);

// Empties lines for this frame's strips.
void beginGlLines(GlLines& lines);
// A polyline of at least two points for the GL to draw, or drawn into draw (without
// anti-aliasing) where the GL's lines are not there.
void addSharpPolyline(GlLines& lines, ImDrawList* draw, const ImVec2* points, int count, ImU32 colour);
// The GL draws the strips at this place among draw's commands, clipped as draw is now;
// a triangle of no area before them marks what they draw over their rows.
void endGlLines(GlLines& lines, ImDrawList* draw);
// Whether callback is the one that draws the strips: only inside its clip rectangle, and
// marked in the draw data.
bool drawsGlLines(ImDrawCallback callback);

// A point of the screen in normalized device coordinates for a display at displayPos of
// displaySize: x from -1 (left) to 1, y from 1 (top) to -1.
ImVec2 deviceCoordinates(ImVec2 point, ImVec2 displayPos, ImVec2 displaySize);
// The framebuffer's pixels that a clip rectangle covers, as glScissor takes them.
void scissorBox(const ImVec4& clip, ImVec2 displayPos, ImVec2 framebufferScale, int framebufferHeight, int box[4]);
