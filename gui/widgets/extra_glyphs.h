// Glyphs that Dear ImGui's built-in font lacks and the history's views show: "─" (U+2500)
// in the markers' rules, "…" (U+2026) after a count still growing, "↓" (U+2193) on the
// new-lines button, "→" (U+2192) before each sent line, and a box (U+FFFD) for a code
// point that no font has. Drawn into the font atlas as the font's own size's pixels.
#pragma once

#include <imgui.h>

// Where the glyphs go in the atlas.
struct ExtraGlyphRects {
    int rects[5] = {-1, -1, -1, -1, -1};
};

// Before the atlas is built: room for the glyphs in font, which is size px high.
ExtraGlyphRects addExtraGlyphs(ImFontAtlas& atlas, ImFont* font, float size);
// Builds the atlas and draws the glyphs into it.
void buildWithExtraGlyphs(ImFontAtlas& atlas, const ExtraGlyphRects& glyphs);
