#include "gui/drawing/software_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "gui/drawing/damage_clip.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/drawing/software_coverage.h"

namespace {

// Positions in fixed point: 8 bits below the pixel, as GL rasterisers keep them.
constexpr int kSubpixelBits = 8;
constexpr int64_t kOne = int64_t{1} << kSubpixelBits;
constexpr int64_t kHalf = kOne / 2;
// Columns whose texels a textured rectangle works out at once.
constexpr int kColumnRun = 128;
// Pixels a textured rectangle may cover to have its coverage kept: a glyph's.
constexpr int kMostKeptPixels = 64 * 64;

int64_t fixedOf(float value) { return std::llround(static_cast<double>(value) * kOne); }

int64_t ceilDiv(int64_t value, int64_t by) { return value >= 0 ? (value + by - 1) / by : -((-value) / by); }

// The first pixel whose centre lies at or past a position in fixed point.
int firstCentreFrom(int64_t position) { return static_cast<int>(ceilDiv(position - kHalf, kOne)); }

// value / 255, rounded, for value up to 255 * 255.
unsigned by255(unsigned value) { return (value + 128 + ((value + 128) >> 8)) >> 8; }

unsigned channel(ImU32 colour, int shift) { return colour >> shift & 0xffu; }

CanvasBox limited(const SoftwareCanvas& canvas, const CanvasBox& box) {
    return {std::max(box.x0, 0), std::max(box.y0, canvas.limitTop), std::min(box.x1, canvas.width),
            std::min(box.y1, std::min(canvas.limitBottom, canvas.height))};
}

uint32_t* rowOf(SoftwareCanvas& canvas, int row) { return canvas.pixels + static_cast<size_t>(row) * canvas.stride; }

// Where a texture coordinate falls between two texels, for GL_LINEAR's filtering: the two
// texels (clamped to the edge) and the second one's weight, of 256.
struct TexelPair {
    int first;
    int second;
    unsigned weight;
};

inline TexelPair texelsAt(float coordinate, int size) {
    const float at = coordinate * static_cast<float>(size) - 0.5f;
    const float base = std::floor(at);
    const int first = static_cast<int>(base);
    return {std::clamp(first, 0, size - 1), std::clamp(first + 1, 0, size - 1),
            static_cast<unsigned>((at - base) * 256 + 0.5f)};
}

const unsigned char* texelRow(const SoftwareTexture& texture, int row) {
    return texture.alpha + static_cast<size_t>(row) * texture.width;
}

// The four texels' coverage blended by their weights, 0..255: two of the row upper, two of
// the row lower, which weighs rowWeight.
inline unsigned filtered(const unsigned char* upper, const unsigned char* lower, const TexelPair& column,
                         unsigned rowWeight) {
    const unsigned upperFirst = upper[column.first];
    const unsigned upperSecond = upper[column.second];
    const unsigned lowerFirst = lower[column.first];
    const unsigned lowerSecond = lower[column.second];
    // Most of a glyph's box is clear.
    if ((upperFirst | upperSecond | lowerFirst | lowerSecond) == 0) return 0;
    const unsigned top = upperFirst * (256 - column.weight) + upperSecond * column.weight;
    const unsigned bottom = lowerFirst * (256 - column.weight) + lowerSecond * column.weight;
    return (top * (256 - rowWeight) + bottom * rowWeight + 32768) >> 16;
}

unsigned texelAlpha(const SoftwareTexture& texture, float u, float v) {
    if (texture.alpha == nullptr) return 255;
    const TexelPair row = texelsAt(v, texture.height);
    return filtered(texelRow(texture, row.first), texelRow(texture, row.second), texelsAt(u, texture.width),
                    row.weight);
}

uint32_t rgbOf(ImU32 colour) { return channel(colour, 0) << 16 | channel(colour, 8) << 8 | channel(colour, 16); }

// rgb (0x00RRGGBB) at alpha over a pixel: red and blue in one multiplication, green in
// another, each channel's sum divided by 255 as by255 divides it.
inline uint32_t blendRgb(uint32_t under, uint32_t rgb, unsigned alpha) {
    const unsigned rest = 255 - alpha;
    uint32_t redBlue = (rgb & 0xff00ffu) * alpha + (under & 0xff00ffu) * rest + 0x800080u;
    uint32_t green = (rgb & 0xff00u) * alpha + (under & 0xff00u) * rest + 0x8000u;
    redBlue = (redBlue + (redBlue >> 8 & 0xff00ffu)) >> 8 & 0xff00ffu;
    green = (green + (green >> 8 & 0xff00u)) >> 8 & 0xff00u;
    return redBlue | green;
}

// Where a wide character is 32 bits, the C library's wmemset fills with the widest
// stores the processor has; a plain loop gets 16 bytes a store.
void fillPixels(uint32_t* pixels, int count, uint32_t rgb) {
    if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
        std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(rgb), static_cast<size_t>(count));
    } else {
        std::fill(pixels, pixels + count, rgb);
    }
}

void blendRun(uint32_t* pixels, int count, ImU32 colour, unsigned alpha) {
    if (alpha == 0) return;
    const uint32_t rgb = rgbOf(colour);
    if (alpha == 255) return fillPixels(pixels, count, rgb);
    for (int at = 0; at < count; ++at) pixels[at] = blendRgb(pixels[at], rgb, alpha);
}

// The pixels (centres) from `from` to `to` in fixed point, as a first and a past-the-last.
std::pair<int, int> centresBetween(float from, float to) {
    const int64_t low = fixedOf(std::min(from, to));
    const int64_t high = fixedOf(std::max(from, to));
    return {firstCentreFrom(low), firstCentreFrom(high)};
}

// A textured rectangle, kColumnRun columns at a time: each column's texels found once.
void texturedRectangle(SoftwareCanvas& canvas, const CanvasBox& area, const ImDrawVert& topLeft,
                       const ImDrawVert& bottomRight, const SoftwareTexture& texture) {
    const float uStep = (bottomRight.uv.x - topLeft.uv.x) / (bottomRight.pos.x - topLeft.pos.x);
    const float vStep = (bottomRight.uv.y - topLeft.uv.y) / (bottomRight.pos.y - topLeft.pos.y);
    const uint32_t rgb = rgbOf(topLeft.col);
    const unsigned vertexAlpha = channel(topLeft.col, 24);
    TexelPair columns[kColumnRun];
    for (int from = area.x0; from < area.x1; from += kColumnRun) {
        const int count = std::min(kColumnRun, area.x1 - from);
        for (int at = 0; at < count; ++at) {
            const float centre = static_cast<float>(from + at) + 0.5f;
            columns[at] = texelsAt(topLeft.uv.x + (centre - topLeft.pos.x) * uStep, texture.width);
        }
        // The texels the run reads of a row; a glyph's box holds rows with none of its ink.
        const int low = std::min(columns[0].first, columns[count - 1].first);
        const int high = std::max(columns[0].second, columns[count - 1].second);
        const auto clear = [low, high](const unsigned char* texels) {
            return std::all_of(texels + low, texels + high + 1, [](unsigned char alpha) { return alpha == 0; });
        };
        for (int row = area.y0; row < area.y1; ++row) {
            const float centre = static_cast<float>(row) + 0.5f;
            const TexelPair texels = texelsAt(topLeft.uv.y + (centre - topLeft.pos.y) * vStep, texture.height);
            const unsigned char* upper = texelRow(texture, texels.first);
            const unsigned char* lower = texelRow(texture, texels.second);
            if (clear(upper) && clear(lower)) continue;
            uint32_t* pixels = rowOf(canvas, row) + from;
            for (int at = 0; at < count; ++at) {
                const unsigned alpha = filtered(upper, lower, columns[at], texels.weight);
                if (alpha != 0) pixels[at] = blendRgb(pixels[at], rgb, by255(alpha * vertexAlpha));
            }
        }
    }
}

uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The coverage of a textured rectangle's whole box of pixels (from x0, y0, width by height),
// as texturedRectangle filters it, worked out from positions within the box: the same for
// the same glyph wherever it lies on whole pixels.
std::vector<unsigned char> coverageOf(const ImDrawVert& topLeft, const ImDrawVert& bottomRight, ImVec2 left,
                                      ImVec2 right, int width, int height, const SoftwareTexture& texture) {
    const float uStep = (bottomRight.uv.x - topLeft.uv.x) / (right.x - left.x);
    const float vStep = (bottomRight.uv.y - topLeft.uv.y) / (right.y - left.y);
    std::vector<TexelPair> columns(static_cast<size_t>(width));
    for (int at = 0; at < width; ++at) {
        columns[at] = texelsAt(topLeft.uv.x + (static_cast<float>(at) + 0.5f - left.x) * uStep, texture.width);
    }
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const TexelPair texels = texelsAt(topLeft.uv.y + (static_cast<float>(row) + 0.5f - left.y) * vStep, texture.height);
        const unsigned char* upper = texelRow(texture, texels.first);
        const unsigned char* lower = texelRow(texture, texels.second);
        for (int at = 0; at < width; ++at) {
            coverage[static_cast<size_t>(row) * width + at] =
                static_cast<unsigned char>(filtered(upper, lower, columns[at], texels.weight));
        }
    }
    return coverage;
}

// A textured rectangle whose box of pixels (whole) is small: its coverage kept, found again.
void keptRectangle(SoftwareCanvas& canvas, const CanvasBox& area, const CanvasBox& whole, const ImDrawVert& topLeft,
                   const ImDrawVert& bottomRight, const SoftwareTexture& texture) {
    const ImVec2 left(topLeft.pos.x - static_cast<float>(whole.x0), topLeft.pos.y - static_cast<float>(whole.y0));
    const ImVec2 right(bottomRight.pos.x - static_cast<float>(whole.x0), bottomRight.pos.y - static_cast<float>(whole.y0));
    const CoverageCache::Key key{bitsOf(topLeft.uv.x), bitsOf(topLeft.uv.y), bitsOf(bottomRight.uv.x),
                                 bitsOf(bottomRight.uv.y), bitsOf(left.x), bitsOf(left.y),
                                 bitsOf(right.x), bitsOf(right.y)};
    const int width = whole.x1 - whole.x0;
    const std::vector<unsigned char>* coverage = texture.coverage->find(key);
    if (coverage == nullptr) {
        coverage = &texture.coverage->keep(
            key, coverageOf(topLeft, bottomRight, left, right, width, whole.y1 - whole.y0, texture));
    }
    const uint32_t rgb = rgbOf(topLeft.col);
    const unsigned vertexAlpha = channel(topLeft.col, 24);
    for (int row = area.y0; row < area.y1; ++row) {
        const unsigned char* alphas = coverage->data() + static_cast<size_t>(row - whole.y0) * width - whole.x0;
        uint32_t* pixels = rowOf(canvas, row);
        for (int column = area.x0; column < area.x1; ++column) {
            if (alphas[column] != 0) pixels[column] = blendRgb(pixels[column], rgb, by255(alphas[column] * vertexAlpha));
        }
    }
}

struct Edge {
    int64_t value;  // at the current pixel's centre
    int64_t stepX;
    int64_t stepY;
    int64_t bias;  // 0 on a top or left edge, whose pixel centres belong to the triangle; else -1
};

// From a to b, positive on the triangle's side when its corners run as the area's sign says.
Edge edgeFrom(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    const int64_t dx = bx - ax;
    const int64_t dy = by - ay;
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    return {dx * (py - ay) - dy * (px - ax), -dy * kOne, dx * kOne, topLeft ? 0 : -1};
}

struct Shading {
    float weight[3][6];  // per corner: r, g, b, a, u, v
    const SoftwareTexture* texture;
    int texel = -1;  // the coverage of every pixel's texel where the corners share theirs
};

void shadePixel(uint32_t& pixel, const Shading& shading, const float weights[3]) {
    float value[6];
    for (int at = 0; at < 6; ++at) {
        value[at] = weights[0] * shading.weight[0][at] + weights[1] * shading.weight[1][at] +
                    weights[2] * shading.weight[2][at];
    }
    const auto byte = [](float v) { return static_cast<unsigned>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    const uint32_t rgb = byte(value[0]) << 16 | byte(value[1]) << 8 | byte(value[2]);
    const unsigned texel = shading.texel >= 0 ? static_cast<unsigned>(shading.texel)
                                              : texelAlpha(*shading.texture, value[4], value[5]);
    const unsigned alpha = by255(byte(value[3]) * texel);
    if (alpha != 0) pixel = blendRgb(pixel, rgb, alpha);
}

// One texture coordinate at every corner (the white texel's, as fills have): every pixel
// inside has its texel's coverage, worked out once.
bool sameUv(const ImDrawVert* const v[3]) {
    return v[0]->uv.x == v[1]->uv.x && v[0]->uv.x == v[2]->uv.x && v[0]->uv.y == v[1]->uv.y && v[0]->uv.y == v[2]->uv.y;
}

// The pixels whose centres lie inside the edges, within bounds; shade(pixel, value) each.
template <typename Shade>
void eachInside(SoftwareCanvas& canvas, const CanvasBox& bounds, Edge (&edges)[3], Shade shade) {
    for (int row = bounds.y0; row < bounds.y1; ++row) {
        int64_t value[3] = {edges[0].value, edges[1].value, edges[2].value};
        uint32_t* pixels = rowOf(canvas, row);
        for (int column = bounds.x0; column < bounds.x1; ++column) {
            if (value[0] + edges[0].bias >= 0 && value[1] + edges[1].bias >= 0 && value[2] + edges[2].bias >= 0) {
                shade(pixels[column], value);
            }
            for (int at = 0; at < 3; ++at) value[at] += edges[at].stepX;
        }
        for (Edge& edge : edges) edge.value += edge.stepY;
    }
}

}  // namespace

uint32_t blendPixel(uint32_t under, ImU32 colour, unsigned alpha) { return blendRgb(under, rgbOf(colour), alpha); }

void fillCanvas(SoftwareCanvas& canvas, const CanvasBox& box, uint32_t rgb) {
    const CanvasBox area = limited(canvas, box);
    if (area.empty()) return;
    for (int row = area.y0; row < area.y1; ++row) fillPixels(rowOf(canvas, row) + area.x0, area.x1 - area.x0, rgb);
}

void rasteriseTriangle(SoftwareCanvas& canvas, const CanvasBox& box, const ImDrawVert* const corners[3],
                       const SoftwareTexture& texture) {
    const ImDrawVert* v[3] = {corners[0], corners[1], corners[2]};
    int64_t x[3];
    int64_t y[3];
    for (int at = 0; at < 3; ++at) x[at] = fixedOf(v[at]->pos.x), y[at] = fixedOf(v[at]->pos.y);
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]), std::swap(x[1], x[2]), std::swap(y[1], y[2]);
        area = -area;
    }
    CanvasBox bounds{firstCentreFrom(std::min({x[0], x[1], x[2]})), firstCentreFrom(std::min({y[0], y[1], y[2]})),
                     firstCentreFrom(std::max({x[0], x[1], x[2]}) + 1),
                     firstCentreFrom(std::max({y[0], y[1], y[2]}) + 1)};
    bounds = limited(canvas, {std::max(bounds.x0, box.x0), std::max(bounds.y0, box.y0), std::min(bounds.x1, box.x1),
                              std::min(bounds.y1, box.y1)});
    if (bounds.empty()) return;
    const int64_t startX = bounds.x0 * kOne + kHalf;
    const int64_t startY = bounds.y0 * kOne + kHalf;
    // Each edge is the one facing the corner of its index.
    Edge edges[3] = {edgeFrom(x[1], y[1], x[2], y[2], startX, startY), edgeFrom(x[2], y[2], x[0], y[0], startX, startY),
                     edgeFrom(x[0], y[0], x[1], y[1], startX, startY)};
    const int texel = sameUv(v) ? static_cast<int>(texelAlpha(texture, v[0]->uv.x, v[0]->uv.y)) : -1;
    // One colour too: every pixel the same.
    if (texel >= 0 && v[0]->col == v[1]->col && v[0]->col == v[2]->col) {
        const uint32_t rgb = rgbOf(v[0]->col);
        const unsigned alpha = by255(channel(v[0]->col, 24) * static_cast<unsigned>(texel));
        if (alpha == 0) return;
        return eachInside(canvas, bounds, edges, [rgb, alpha](uint32_t& pixel, const int64_t*) {
            pixel = alpha == 255 ? rgb : blendRgb(pixel, rgb, alpha);
        });
    }
    Shading shading{{}, &texture, texel};
    for (int at = 0; at < 3; ++at) {
        const ImU32 col = v[at]->col;
        const float values[6] = {static_cast<float>(channel(col, 0)), static_cast<float>(channel(col, 8)),
                                 static_cast<float>(channel(col, 16)), static_cast<float>(channel(col, 24)),
                                 v[at]->uv.x, v[at]->uv.y};
        std::copy(values, values + 6, shading.weight[at]);
    }
    const float perArea = 1.0f / static_cast<float>(area);
    eachInside(canvas, bounds, edges, [&shading, perArea](uint32_t& pixel, const int64_t* value) {
        const float weights[3] = {static_cast<float>(value[0]) * perArea, static_cast<float>(value[1]) * perArea,
                                  static_cast<float>(value[2]) * perArea};
        shadePixel(pixel, shading, weights);
    });
}

bool isPlainRectangle(const ImDrawVert* const c[4]) {
    return c[0]->pos.y == c[1]->pos.y && c[2]->pos.y == c[3]->pos.y && c[0]->pos.x == c[3]->pos.x &&
           c[1]->pos.x == c[2]->pos.x && c[0]->uv.y == c[1]->uv.y && c[2]->uv.y == c[3]->uv.y &&
           c[0]->uv.x == c[3]->uv.x && c[1]->uv.x == c[2]->uv.x && c[0]->col == c[1]->col &&
           c[0]->col == c[2]->col && c[0]->col == c[3]->col;
}

void rasteriseRectangle(SoftwareCanvas& canvas, const CanvasBox& box, const ImDrawVert* const corners[4],
                        const SoftwareTexture& texture) {
    const ImDrawVert& topLeft = *corners[0];
    const ImDrawVert& bottomRight = *corners[2];
    const auto [x0, x1] = centresBetween(topLeft.pos.x, bottomRight.pos.x);
    const auto [y0, y1] = centresBetween(topLeft.pos.y, bottomRight.pos.y);
    const CanvasBox area = limited(canvas, {std::max(x0, box.x0), std::max(y0, box.y0), std::min(x1, box.x1),
                                            std::min(y1, box.y1)});
    if (area.empty()) return;
    const bool plain = topLeft.uv.x == bottomRight.uv.x && topLeft.uv.y == bottomRight.uv.y;
    const CanvasBox whole{x0, y0, x1, y1};
    const bool small = (x1 - x0) * (y1 - y0) <= kMostKeptPixels;
    if (!plain && texture.alpha != nullptr && small && texture.coverage != nullptr) {
        return keptRectangle(canvas, area, whole, topLeft, bottomRight, texture);
    }
    if (!plain && texture.alpha != nullptr) return texturedRectangle(canvas, area, topLeft, bottomRight, texture);
    const unsigned alpha = by255(channel(topLeft.col, 24) * texelAlpha(texture, topLeft.uv.x, topLeft.uv.y));
    for (int row = area.y0; row < area.y1; ++row) blendRun(rowOf(canvas, row) + area.x0, area.x1 - area.x0, topLeft.col, alpha);
}

void rasteriseLine(SoftwareCanvas& canvas, const CanvasBox& box, ImVec2 a, ImVec2 b, ImU32 colour) {
    const CanvasBox area = limited(canvas, box);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    if (area.empty() || (dx == 0 && dy == 0)) return;
    const bool flat = std::fabs(dx) >= std::fabs(dy);
    // Along the major axis, each step's centre and where the line crosses it on the other.
    const float major0 = flat ? a.x : a.y;
    const float minor0 = flat ? a.y : a.x;
    const float slope = flat ? dy / dx : dx / dy;
    const auto [from, to] = flat ? centresBetween(a.x, b.x) : centresBetween(a.y, b.y);
    // Each step's pixel comes from its own position, never from the step before, so that
    // the steps a limit leaves out change no other.
    const int first = std::max(from, flat ? area.x0 : area.y0);
    const int last = std::min(to, flat ? area.x1 : area.y1);
    const float low = static_cast<float>(flat ? area.y0 : area.x0);
    const float high = static_cast<float>(flat ? area.y1 : area.x1);
    const unsigned alpha = channel(colour, 24);
    const uint32_t rgb = rgbOf(colour);
    for (int step = first; step < last; ++step) {
        const float minor = minor0 + (static_cast<float>(step) + 0.5f - major0) * slope;
        // Inside the area, at or past 0: a cut towards zero is the floor.
        if (!(minor >= low && minor < high)) continue;
        const int other = static_cast<int>(minor);
        uint32_t& pixel = flat ? rowOf(canvas, other)[step] : rowOf(canvas, step)[other];
        pixel = alpha == 255 ? rgb : blendRgb(pixel, rgb, alpha);
    }
}

void shiftCanvasUp(SoftwareCanvas& canvas, const CanvasBox& box, int rows,
                   const std::vector<std::pair<int, int>>& redrawn) {
    const CanvasBox area{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, canvas.width),
                         std::min(box.y1, canvas.height)};
    const int moved = area.y1 - area.y0 - std::abs(rows);
    if (rows == 0 || moved <= 0 || area.empty()) return;
    const size_t bytes = static_cast<size_t>(area.x1 - area.x0) * sizeof(uint32_t);
    const auto drawnAgain = [&redrawn](int row) {
        return std::any_of(redrawn.begin(), redrawn.end(),
                           [row](const std::pair<int, int>& span) { return row >= span.first && row < span.second; });
    };
    for (int at = 0; at < moved; ++at) {
        // Up: from the top down; down: from the bottom up, so that no row is read once written.
        const int to = rows > 0 ? area.y0 + at : area.y1 - 1 - at;
        if (!drawnAgain(to)) std::memmove(rowOf(canvas, to) + area.x0, rowOf(canvas, to + rows) + area.x0, bytes);
    }
}

namespace {

// The list's vertices in framebuffer pixels: as they are at the usual offset 0 and scale 1.
const ImDrawVert* pixelVertices(const ImDrawList& list, const ImDrawData& frame, std::vector<ImDrawVert>& scratch) {
    const ImVec2 offset = frame.DisplayPos;
    const ImVec2 scale = frame.FramebufferScale;
    if (offset.x == 0 && offset.y == 0 && scale.x == 1 && scale.y == 1) return list.VtxBuffer.Data;
    scratch.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
    for (ImDrawVert& vertex : scratch) {
        vertex.pos = ImVec2((vertex.pos.x - offset.x) * scale.x, (vertex.pos.y - offset.y) * scale.y);
    }
    return scratch.data();
}

void drawCommand(SoftwareCanvas& canvas, const CanvasBox& box, const ImDrawIdx* indices, unsigned count,
                 const ImDrawVert* vertices, const SoftwareTexture& texture) {
    const float top = static_cast<float>(box.y0) - 1;
    const float bottom = static_cast<float>(box.y1) + 1;
    unsigned at = 0;
    while (at + 3 <= count) {
        if (at + 6 <= count && isImGuiRectangle(indices + at)) {
            const ImDrawVert* const corners[4] = {&vertices[indices[at]], &vertices[indices[at] + 1],
                                                  &vertices[indices[at] + 2], &vertices[indices[at] + 3]};
            const float high = std::min(corners[0]->pos.y, corners[2]->pos.y);
            const float low = std::max(corners[0]->pos.y, corners[2]->pos.y);
            if (low >= top && high <= bottom) {
                if (isPlainRectangle(corners)) {
                    rasteriseRectangle(canvas, box, corners, texture);
                } else {
                    const ImDrawVert* const first[3] = {corners[0], corners[1], corners[2]};
                    const ImDrawVert* const second[3] = {corners[0], corners[2], corners[3]};
                    rasteriseTriangle(canvas, box, first, texture);
                    rasteriseTriangle(canvas, box, second, texture);
                }
            }
            at += 6;
            continue;
        }
        const ImDrawVert* const corners[3] = {&vertices[indices[at]], &vertices[indices[at + 1]],
                                              &vertices[indices[at + 2]]};
        const float high = std::min({corners[0]->pos.y, corners[1]->pos.y, corners[2]->pos.y});
        const float low = std::max({corners[0]->pos.y, corners[1]->pos.y, corners[2]->pos.y});
        if (low >= top && high <= bottom) rasteriseTriangle(canvas, box, corners, texture);
        at += 3;
    }
}

}  // namespace

void rasteriseDrawData(const ImDrawData& frame, SoftwareCanvas& canvas, const SoftwareTexture& texture) {
    const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    std::vector<ImDrawVert> scratch;
    for (const ImDrawList* list : frame.CmdLists) {
        const ImDrawVert* vertices = pixelVertices(*list, frame, scratch);
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback != nullptr) {
                if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(list, &command);
                continue;
            }
            const PixelBox scissor = scissorOf(command.ClipRect, frame.DisplayPos, frame.FramebufferScale, height);
            const CanvasBox box = limited(canvas, {scissor.x, height - scissor.y - scissor.height,
                                                   scissor.x + scissor.width, height - scissor.y});
            if (box.empty()) continue;
            drawCommand(canvas, box, list->IdxBuffer.Data + command.IdxOffset, command.ElemCount,
                        vertices + command.VtxOffset, texture);
        }
    }
}
