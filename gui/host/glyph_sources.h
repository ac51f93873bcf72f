// Where the glyphs the built-in font lacks come from: the system's font files that hold them,
// each found once and kept open (mapped), and what the atlas needs to take the glyphs from
// them. Used by one thread at a time: the font worker while it builds, else the window's.
#pragma once

#include <imgui.h>

#include <map>
#include <memory>
#include <vector>

#include "gui/host/font_files.h"

class GlyphSources {
public:
    GlyphSources();
    ~GlyphSources();
    GlyphSources(const GlyphSources&) = delete;
    GlyphSources& operator=(const GlyphSources&) = delete;

    // Finds the fonts that hold c; false when none does. The system's fonts are asked at
    // the first call (fontconfig then reads its configuration), and once for each glyph.
    bool find(ImWchar c);
    // While the atlas is built: glyphs (each found before) from their fonts, merged into the
    // font just added, which is sizePixels high and drawn at density times that.
    void addTo(ImFontAtlas& atlas, const std::vector<ImWchar>& glyphs, float sizePixels, float density);
    // The font files' bytes kept (mapped, on Linux: in the page cache).
    size_t fileBytes() const;

private:
    struct LoadedFile {
        FontFile file;
        std::unique_ptr<FontBytes> bytes;
        std::vector<ImWchar> narrowRanges, wideRanges;  // for the atlas: pairs, 0-terminated
    };
    size_t open(const FontFile& file);  // its index in loaded_; npos when it cannot be read

    std::unique_ptr<FontFiles> files_;
    std::vector<LoadedFile> loaded_;
    std::map<ImWchar, std::vector<size_t>> fontsOf_;  // found glyphs: their files, best first
};
