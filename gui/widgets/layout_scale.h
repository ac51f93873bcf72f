// The factor that the window's fixed layout is drawn at: the window's content scale, 1 on an
// ordinary screen, 2 on a 200% desktop. Every fixed size of the layout is given at scale 1
// and goes through scaled(); the font and the style's sizes follow the factor too.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>

float layoutScale();
float scaled(float sizeAtScale1);
ImVec2 scaled(ImVec2 sizeAtScale1);

// Sets up the current GUI context for scale, between frames: the built-in font rasterised at
// the scaled size (crisp, not a magnified bitmap) and the dark style with its sizes scaled.
// At scale 1 the font and the style are exactly those of start-up: the 13 px font drawn at
// font scale 2.0. The font atlas is left unbuilt: the renderer builds it.
void useLayoutScale(float scale);

// useLayoutScale in a running program: the renderer also uploads the new font before the
// next frame.
void changeLayoutScale(float scale);

class GlyphFallback;
// The glyphs the built-in font lacks go into every atlas built from now on (null: none).
void useGlyphFallback(GlyphFallback* fallback);
// Merges glyphs into the font just added to atlas, sizePixels high, drawn at density times that.
using AddGlyphs = std::function<void(ImFontAtlas& atlas, float sizePixels, float density)>;
// Builds atlas, empty, for scale: the built-in font, the glyphs that addGlyphs (may be empty)
// merges into it and the drawn extra glyphs. On any thread with or without a GUI context, but
// one build at a time: the built-in font's decompression keeps its state in globals.
void buildFontAtlas(ImFontAtlas& atlas, float scale, const AddGlyphs& addGlyphs);
// Between frames: atlas, made with IM_NEW and built by buildFontAtlas at the current scale,
// becomes the font in place of the one before, which is freed. The renderer must upload it.
void useFontAtlas(ImFontAtlas* atlas);
// Once the renderer has uploaded the atlas: the RGBA copy of its pixels that the upload took,
// four times the atlas's own, goes; an upload anew makes it again.
void releaseUploadedPixels(ImFontAtlas& atlas);
// Grows with every build of the font: text measured before may measure otherwise now.
uint64_t fontBuilds();
