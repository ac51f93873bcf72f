// Loading glyphs the built-in font lacks, as the host does between frames, without a window:
// the first CJK line's lookup and atlas build, then 5,000 distinct CJK characters, and the
// atlas's memory after them. The GL texture upload is not in these figures.
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "gui/host/glyph_fallback.h"
#include "gui/widgets/layout_scale.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string utf8(uint32_t c) {
    std::string out;
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
    return out;
}

// Looks at text, then loads what it needs and builds the atlas; the milliseconds it took.
double load(GlyphFallback& glyphs, const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    glyphs.noteText(text.data(), text.size(), *ImGui::GetIO().Fonts->Fonts[0]);
    const bool added = glyphs.takeWaiting();
    const double found = msSince(start);
    if (added) useLayoutScale(1.0f);
    std::printf("  (found in %.1f ms, built in %.1f ms)\n", found, msSince(start) - found);
    return msSince(start);
}

void report(const char* what, double ms, const GlyphFallback& glyphs) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const size_t pixels = static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight);
    // The atlas keeps its alpha pixels and the RGBA copy the renderer uploads.
    const size_t atlasBytes = pixels * 5 + static_cast<size_t>(atlas.Fonts[0]->Glyphs.Size) * sizeof(ImFontGlyph) +
                              static_cast<size_t>(atlas.Fonts[0]->IndexLookup.Size) * (sizeof(ImWchar) + sizeof(float));
    std::printf("%-44s %8.1f ms  glyphs %5zu  atlas %4dx%-4d %6.1f MiB  font files kept %5.1f MiB\n", what, ms,
                glyphs.glyphCount(), atlas.TexWidth, atlas.TexHeight, atlasBytes / 1048576.0,
                glyphs.fileBytes() / 1048576.0);
}

}  // namespace

int main() {
    ImGui::CreateContext();
    GlyphFallback glyphs;
    useGlyphFallback(&glyphs);
    useLayoutScale(1.0f);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    report("built-in font only", 0, glyphs);

    report("first CJK line (12 characters)", load(glyphs, "中文日本語のテスト行です、"), glyphs);
    report("a Cyrillic line", load(glyphs, "Привет, мир: всё работает"), glyphs);
    std::string many;
    for (uint32_t c = 0x4e00; c < 0x4e00 + 5000; ++c) many += utf8(c);
    report("5,000 distinct CJK characters at once", load(glyphs, many), glyphs);
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    report("  the same, RGBA taken for the renderer", 0, glyphs);
    report("one new CJK character after them", load(glyphs, utf8(0x4e00 + 6000)), glyphs);
    useGlyphFallback(nullptr);
    ImGui::DestroyContext();
    return 0;
}
