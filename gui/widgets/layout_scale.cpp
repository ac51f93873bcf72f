#include "gui/widgets/layout_scale.h"

#include "gui/drawing/renderer_backend.h"

#include <cmath>

#include "gui/host/glyph_fallback.h"
#include "gui/widgets/extra_glyphs.h"

namespace {

constexpr float kBuiltInFontPixels = 13.0f;  // Dear ImGui's built-in font, ProggyClean
constexpr float kFontScale = 2.0f;           // every text at twice the built-in size

float currentScale = 1.0f;
uint64_t builds = 0;
GlyphFallback* glyphFallback = nullptr;

// The built-in font at scale 1 is rasterised at 13 px and drawn at twice that; at any other
// scale, at the size it is drawn at.
float fontGlobalScale(float scale) { return scale == 1.0f ? kFontScale : 1.0f; }

void useBuiltInFont(ImGuiIO& io, float scale) {
    // One build at a time: the built-in font's decompression keeps its state in globals.
    if (glyphFallback) glyphFallback->finishLoading();
    ++builds;
    io.Fonts->Clear();
    buildFontAtlas(*io.Fonts, scale, [](ImFontAtlas& atlas, float size, float density) {
        if (glyphFallback) glyphFallback->addTo(atlas, size, density);
    });
    io.FontGlobalScale = fontGlobalScale(scale);
}

}  // namespace

float layoutScale() {
    return currentScale;
}

float scaled(float sizeAtScale1) {
    return sizeAtScale1 * currentScale;
}

ImVec2 scaled(ImVec2 sizeAtScale1) {
    return ImVec2(scaled(sizeAtScale1.x), scaled(sizeAtScale1.y));
}

void useLayoutScale(float scale) {
    useBuiltInFont(ImGui::GetIO(), scale);
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    if (scale != 1.0f) style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
    currentScale = scale;
}

uint64_t fontBuilds() { return builds; }

void buildFontAtlas(ImFontAtlas& atlas, float scale, const AddGlyphs& addGlyphs) {
    if (scale == 1.0f) {
        ImFont* font = atlas.AddFontDefault();
        if (addGlyphs) addGlyphs(atlas, kBuiltInFontPixels, kFontScale);
        buildWithExtraGlyphs(atlas, addExtraGlyphs(atlas, font, kBuiltInFontPixels));
        return;
    }
    // Rasterised at the size it is drawn at, one pixel of the font's grid to whole pixels where
    // the scale allows: what AddFontDefault does at 13 px.
    ImFontConfig config;
    config.SizePixels = std::round(kBuiltInFontPixels * kFontScale * scale);
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = atlas.AddFontDefault(&config);
    if (addGlyphs) addGlyphs(atlas, config.SizePixels, 1.0f);
    buildWithExtraGlyphs(atlas, addExtraGlyphs(atlas, font, config.SizePixels));
}

void useFontAtlas(ImFontAtlas* atlas) {
    ImGuiIO& io = ImGui::GetIO();
    IM_DELETE(io.Fonts);
    io.Fonts = atlas;
    io.FontGlobalScale = fontGlobalScale(currentScale);
    ++builds;
}

void useGlyphFallback(GlyphFallback* fallback) { glyphFallback = fallback; }

void releaseUploadedPixels(ImFontAtlas& atlas) {
    if (!atlas.TexPixelsRGBA32) return;
    IM_FREE(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
}

void changeLayoutScale(float scale) {
    useLayoutScale(scale);
    // The next NewFrame makes the renderer's objects anew, the font texture among them.
    rendererForgetDeviceObjects();
}
