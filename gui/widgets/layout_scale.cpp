#include "gui/widgets/layout_scale.h"

#include <backends/imgui_impl_opengl3.h>

#include <cmath>

#include "gui/host/glyph_fallback.h"
#include "gui/widgets/extra_glyphs.h"

namespace {

constexpr float kBuiltInFontPixels = 13.0f;  // Dear ImGui's built-in font, ProggyClean
constexpr float kFontScale = 2.0f;           // every text at twice the built-in size

float currentScale = 1.0f;
uint64_t builds = 0;
GlyphFallback* glyphFallback = nullptr;

void addFallback(ImGuiIO& io, float size, float density) {
    if (glyphFallback) glyphFallback->addTo(*io.Fonts, size, density);
}

void useBuiltInFont(ImGuiIO& io, float scale) {
    ++builds;
    io.Fonts->Clear();
    if (scale == 1.0f) {
        ImFont* font = io.Fonts->AddFontDefault();
        addFallback(io, kBuiltInFontPixels, kFontScale);
        buildWithExtraGlyphs(*io.Fonts, addExtraGlyphs(*io.Fonts, font, kBuiltInFontPixels));
        io.FontGlobalScale = kFontScale;
        return;
    }
    // Rasterised at the size it is drawn at, one pixel of the font's grid to whole pixels where
    // the scale allows: what AddFontDefault does at 13 px.
    ImFontConfig config;
    config.SizePixels = std::round(kBuiltInFontPixels * kFontScale * scale);
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = io.Fonts->AddFontDefault(&config);
    addFallback(io, config.SizePixels, 1.0f);
    buildWithExtraGlyphs(*io.Fonts, addExtraGlyphs(*io.Fonts, font, config.SizePixels));
    io.FontGlobalScale = 1.0f;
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

void useGlyphFallback(GlyphFallback* fallback) { glyphFallback = fallback; }

void rebuildFont() {
    useBuiltInFont(ImGui::GetIO(), currentScale);
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void changeLayoutScale(float scale) {
    useLayoutScale(scale);
    // The next NewFrame makes the renderer's objects anew, the font texture among them.
    ImGui_ImplOpenGL3_DestroyDeviceObjects();
}
