// Loading glyphs the built-in font lacks, as the host does, without a window: the first CJK
// line, then 5,000 distinct CJK characters, and the atlas's memory after them. The font
// worker's time (finding the fonts, building the atlas) is off the frame; the frame's own is
// putting the built atlas in use. The GL texture upload is not in these figures; the texture
// itself (RGBA, four bytes a pixel of the atlas) is besides the atlas's memory given.
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "gui/host/glyph_fallback.h"
#include "gui/widgets/layout_scale.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string utf8(uint32_t c) {
    std::string out;
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
    return out;
}

struct Load {
    double worker = 0, frame = 0;
};

// Looks at text, has the worker load what it needs and puts its atlas in use.
Load load(GlyphFallback& glyphs, const std::string& text) {
    Load took;
    glyphs.noteText(text.data(), text.size(), *ImGui::GetIO().Fonts->Fonts[0]);
    while (glyphs.waiting()) {
        const auto start = Clock::now();
        glyphs.startLoading(1.0f);
        while (!glyphs.loaded()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        took.worker += msSince(start);
        const auto frame = Clock::now();
        if (ImFontAtlas* atlas = glyphs.takeLoaded()) {
            useFontAtlas(atlas);
            releaseUploadedPixels(*atlas);  // as the host does once the renderer has them
        }
        took.frame += msSince(frame);
    }
    return took;
}

void report(const char* what, Load took, const GlyphFallback& glyphs) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const size_t pixels = static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight);
    // The atlas keeps its alpha pixels; the RGBA copy for the renderer goes once uploaded.
    const size_t atlasBytes = pixels * (atlas.TexPixelsRGBA32 ? 5 : 1) + static_cast<size_t>(atlas.Fonts[0]->Glyphs.Size) * sizeof(ImFontGlyph) +
                              static_cast<size_t>(atlas.Fonts[0]->IndexLookup.Size) * (sizeof(ImWchar) + sizeof(float));
    std::printf("%-40s worker %6.1f ms  frame %5.2f ms  glyphs %5zu  atlas %4dx%-4d %5.1f MiB  font files kept %5.1f MiB\n",
                what, took.worker, took.frame, glyphs.glyphCount(), atlas.TexWidth, atlas.TexHeight,
                atlasBytes / 1048576.0, glyphs.fileBytes() / 1048576.0);
}

}  // namespace

int main() {
    ImGui::CreateContext();
    GlyphFallback glyphs;
    useGlyphFallback(&glyphs);
    useLayoutScale(1.0f);
    report("built-in font only", {}, glyphs);
    report("first CJK line (13 characters)", load(glyphs, "中文日本語のテスト行です、"), glyphs);
    report("a Cyrillic line", load(glyphs, "Привет, мир: всё работает"), glyphs);
    std::string many;
    for (uint32_t c = 0x4e00; c < 0x4e00 + 5000; ++c) many += utf8(c);
    report("5,000 distinct CJK characters at once", load(glyphs, many), glyphs);
    report("one new CJK character after them", load(glyphs, utf8(0x4e00 + 6000)), glyphs);
    useGlyphFallback(nullptr);
    ImGui::DestroyContext();
    return 0;
}
