/*
 * Adds hand-drawn glyphs to an ImGui font atlas in two steps. addExtraGlyphs reserves a rectangle
 * for each glyph and returns their indices; buildWithExtraGlyphs builds the atlas and then paints
 * the rectangles. Both walk kGlyphs by the same index, so entry i of the rectangles belongs to
 * entry i of the table.
 */
#include "gui/widgets/extra_glyphs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// ProggyClean's cell: 7 px wide for 13 px of height.
constexpr float kAdvanceShare = 7.0f / 13.0f;

enum class Shape { Rule, Ellipsis, DownArrow, RightArrow, Box };

struct ExtraGlyph {
    ImWchar codepoint;
    Shape shape;
};

constexpr ExtraGlyph kGlyphs[] = {
    {0x2500, Shape::Rule},
    {0x2026, Shape::Ellipsis},
    {0x2193, Shape::DownArrow},
    {0x2192, Shape::RightArrow},
    // U+FFFD, which the font then falls back to: one box for a code point no font has.
    {0xfffd, Shape::Box},
};
constexpr size_t kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];
// A glyph added to the table needs another -1 in rects in the header.
static_assert(kGlyphCount == sizeof(ExtraGlyphRects::rects) / sizeof(int), "a rectangle for each glyph");

void fill(ImFontAtlas& atlas, const ImFontAtlasCustomRect& rect, int x0, int y0, int x1, int y1) {
    // Coordinates are relative to the rectangle, with x1 and y1 excluded; clipping to it keeps
    // neighbouring glyphs in the shared texture intact.
    for (int y = std::max(0, y0); y < std::min<int>(rect.Height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min<int>(rect.Width, x1); ++x) {
            atlas.TexPixelsAlpha8[(rect.Y + y) * atlas.TexWidth + rect.X + x] = 0xff;
        }
    }
}

void draw(ImFontAtlas& atlas, const ImFontAtlasCustomRect& rect, Shape shape) {
    const int w = rect.Width;
    const int h = rect.Height;
    // One pixel at a height of 13, two at 26, and still one below 13, where the division gives
    // zero.
    const int stroke = std::max(1, h / 13);
    switch (shape) {
        case Shape::Rule:
            fill(atlas, rect, 0, h / 2, w, h / 2 + stroke);
            break;
        case Shape::Ellipsis:
            for (int dot = 0; dot < 3; ++dot) {
                // Each dot is centred in its third, rounded down: a width of 7 with stroke 1 puts
                // them at x 0, 2 and 4.
                const int x = dot * w / 3 + (w / 3 - stroke) / 2;
                fill(atlas, rect, x, h * 10 / 13 - stroke, x + stroke, h * 10 / 13);
            }
            break;
        case Shape::DownArrow: {
            const int middle = w / 2;
            const int tip = h * 11 / 13;
            fill(atlas, rect, middle - stroke / 2, h * 3 / 13, middle - stroke / 2 + stroke, tip);
            // The head widens upwards from the tip: in a 7 by 13 cell it is 1 pixel wide at y 10
            // and 7 wide at y 7.
            for (int row = 0; row <= w / 2; row += stroke) {
                fill(atlas, rect, middle - row - stroke / 2, tip - row - stroke, middle + row - stroke / 2 + stroke, tip - row);
            }
            break;
        }
        case Shape::RightArrow: {
            const int middle = h / 2;
            const int tip = w * 6 / 7;
            fill(atlas, rect, w / 7, middle - stroke / 2, tip, middle - stroke / 2 + stroke);
            // The head grows leftwards from the tip: in a 7 by 13 cell, column 2 fills y 4 to 8 at
            // x 3.
            for (int column = 0; column < w / 2; column += stroke) {
                fill(atlas, rect, tip - column - stroke, middle - column - stroke / 2, tip - column,
                     middle + column - stroke / 2 + stroke);
            }
            break;
        }
        case Shape::Box: {
            const int left = stroke, right = w - stroke, top = h * 3 / 13, bottom = h * 11 / 13;
            fill(atlas, rect, left, top, right, top + stroke);
            fill(atlas, rect, left, bottom - stroke, right, bottom);
            fill(atlas, rect, left, top, left + stroke, bottom);
            fill(atlas, rect, right - stroke, top, right, bottom);
            break;
        }
    }
}

}  // namespace

ExtraGlyphRects addExtraGlyphs(ImFontAtlas& atlas, ImFont* font, float size) {
    ExtraGlyphRects glyphs;
    const int height = static_cast<int>(std::round(size));
    // A size of 13 gives a width of 7, and 26 gives 14, in step with the built-in font's advance.
    const int width = std::max(1, static_cast<int>(std::round(size * kAdvanceShare)));
    for (size_t i = 0; i < std::size(kGlyphs); ++i) {
        glyphs.rects[i] = atlas.AddCustomRectFontGlyph(font, kGlyphs[i].codepoint, width, height,
                                                       static_cast<float>(width), ImVec2(0, 0));
    }
    return glyphs;
}

void buildWithExtraGlyphs(ImFontAtlas& atlas, const ExtraGlyphRects& glyphs) {
    // Painting has to wait for the build, which places the rectangles and allocates the pixels
    // that draw writes to.
    atlas.Build();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    for (size_t i = 0; i < std::size(kGlyphs); ++i) {
        if (glyphs.rects[i] < 0) continue;
        draw(atlas, *atlas.GetCustomRectByIndex(glyphs.rects[i]), kGlyphs[i].shape);
    }
}
