// Dear ImGui's draw data rasterised on the CPU, for software GL, where the GL would do the
// same work through a generic pipeline and then copy the pixels out again. Most of a frame
// is axis-aligned rectangles (glyphs, fills) from the one font atlas: those take a path of
// their own; every other triangle is sampled at pixel centres by edge functions in fixed
// point, with the top-left rule, so that triangles sharing an edge never both draw a pixel.
// A pixel's value depends only on its position and the draw data, never on which rows are
// drawn: drawing rows alone gives exactly the pixels of a whole draw there.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <utility>
#include <vector>

// Pixels as an X server's 32-bit TrueColor image holds them (0x00RRGGBB), rows top first.
struct SoftwareCanvas {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels from one row to the next
    // Only the rows from limitTop to limitBottom (past the last) are written.
    int limitTop = 0;
    int limitBottom = 0;
};

// The font atlas as Dear ImGui builds it: white texels with this coverage, one byte each.
class CoverageCache;

struct SoftwareTexture {
    const unsigned char* alpha = nullptr;  // null: every texel opaque white
    int width = 1;
    int height = 1;
    // Where glyphs' coverage is kept (null: worked out each time); made for this texture.
    CoverageCache* coverage = nullptr;
};

// Pixels from the top left: x0, y0 the first, x1, y1 past the last.
struct CanvasBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Every command of the frame, blended as Dear ImGui's renderer blends (source alpha, one
// minus source alpha) within its clip rectangle; callbacks are called (the font atlas is the
// one texture). Vertices are in display units, as in the draw data.
void rasteriseDrawData(const ImDrawData& frame, SoftwareCanvas& canvas, const SoftwareTexture& texture);

// One triangle whose corners are in pixels, within box (and the canvas's limit).
void rasteriseTriangle(SoftwareCanvas& canvas, const CanvasBox& box, const ImDrawVert* const corners[3],
                       const SoftwareTexture& texture);

// Whether four corners (in pixels) as Dear ImGui writes a rectangle (top left, top right,
// bottom right, bottom left) are an axis-aligned rectangle of one colour whose texture
// coordinates are axis-aligned too; then rasteriseRectangle draws the pixels its two
// triangles would cover.
bool isPlainRectangle(const ImDrawVert* const corners[4]);
void rasteriseRectangle(SoftwareCanvas& canvas, const CanvasBox& box, const ImDrawVert* const corners[4],
                        const SoftwareTexture& texture);

// Paints box (within the limit) in one opaque colour, 0x00RRGGBB.
void fillCanvas(SoftwareCanvas& canvas, const CanvasBox& box, uint32_t rgb);

// A 1-pixel line from a to b (pixels), the pixel of each column (or row, for a steep
// line) whose centre it crosses, its end's column left out; colour as Dear ImGui's ImU32.
void rasteriseLine(SoftwareCanvas& canvas, const CanvasBox& box, ImVec2 a, ImVec2 b, ImU32 colour);

// Moves the pixels of box up by rows (down when negative), within box. Rows from
// `redrawn` (from the top: first, past the last; sorted, apart) are left as they are: they
// are drawn again after.
void shiftCanvasUp(SoftwareCanvas& canvas, const CanvasBox& box, int rows,
                   const std::vector<std::pair<int, int>>& redrawn = {});

// colour (Dear ImGui's ImU32, alpha alpha) laid over an opaque pixel.
uint32_t blendPixel(uint32_t under, ImU32 colour, unsigned alpha);
