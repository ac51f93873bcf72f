/*
 * Serves background fills, pixel read-backs and line strips on a canvas in memory, turning
 * OpenGL's coordinates from the bottom left into rows from the top. paintOnCanvas() sets the
 * target, which the hooks share through a global pointer; while it is null they do nothing. The
 * two access functions fill in static tables and return pointers to them, so these stay valid
 * throughout, and a later call changes the same table.
 */
#include "gui/drawing/software_access.h"

namespace {

// Borrowed, not owned: the canvas must outlive its time as the target.
SoftwareCanvas* canvas = nullptr;
FramebufferAccess access;
LineAccess lines;

// Boxes come as OpenGL counts them, from the bottom left.
CanvasBox boxFromBottom(int x, int y, int width, int height) {
    // The box's upper edge becomes its first row: on a canvas 720 high, y = 10 and height = 20
    // give rows 690 to 710. Callers check the canvas for null beforehand.
    return {x, canvas->height - y - height, x + width, canvas->height - y};
}

void fillRect(int x, int y, int width, int height, const unsigned char rgb[3]) {
    if (canvas == nullptr) return;
    // Packs red into the high byte: 0x12, 0x34, 0x56 becomes 0x123456.
    fillCanvas(*canvas, boxFromBottom(x, y, width, height), uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
}

void readPixel(int x, int y, unsigned char rgb[3]) {
    // -1 stands for no canvas and falls to the same range check as a pixel outside. In both cases
    // rgb keeps what the caller put there.
    const int row = canvas == nullptr ? -1 : canvas->height - 1 - y;
    if (row < 0 || row >= canvas->height || x < 0 || x >= canvas->width) return;
    // The stride counts pixels, not bytes, and may differ from the width.
    const uint32_t pixel = canvas->pixels[static_cast<size_t>(row) * canvas->stride + x];
    rgb[0] = static_cast<unsigned char>(pixel >> 16);
    rgb[1] = static_cast<unsigned char>(pixel >> 8);
    rgb[2] = static_cast<unsigned char>(pixel);
}

// The strips' points are in normalized device coordinates, as the GL takes them.
ImVec2 pixelOf(const float* point) {
    // x from -1 to 1 maps to 0 to width. y is flipped: 1 is the top edge, row 0, and -1 is the
    // bottom edge.
    return ImVec2((point[0] + 1) * 0.5f * static_cast<float>(canvas->width),
                  (1 - point[1]) * 0.5f * static_cast<float>(canvas->height));
}

void drawStrips(const GlLines& strips) {
    if (canvas == nullptr) return;
    const CanvasBox box = boxFromBottom(strips.scissor[0], strips.scissor[1], strips.scissor[2], strips.scissor[3]);
    for (const LineStrip& strip : strips.strips) {
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(strip.rgba[0], strip.rgba[1], strip.rgba[2], strip.rgba[3]));
        // Starts at 1 because each segment joins a point to the one before: n points give n - 1
        // segments, and a strip of none or one draws nothing.
        for (unsigned at = 1; at < strip.count; ++at) {
            // Two floats make a point, so the point index is doubled here and the next point lies
            // at from + 2.
            const float* from = &strips.points[2 * (strip.first + at - 1)];
            rasteriseLine(*canvas, box, pixelOf(from), pixelOf(from + 2), colour);
        }
    }
}

}  // namespace

void paintOnCanvas(SoftwareCanvas* on) { canvas = on; }

const FramebufferAccess* softwareFramebufferAccess(const float clearColor[4]) {
    for (int channel = 0; channel < 3; ++channel) access.clearColor[channel] = clearColor[channel];
    access.fill = fillRect;
    access.read = readPixel;
    return &access;
}

const LineAccess* softwareLineAccess() {
    lines.draw = drawStrips;
    return &lines;
}
