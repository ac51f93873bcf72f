// Glyphs the built-in font lacks, taken from the system's fonts: the code points of the
// received text are looked at as they arrive, and those the atlas has not are loaded
// between frames (never inside one) from a font file that has them, merged into the
// built-in font at its size, one column wide or two for East Asian wide characters. The
// atlas stays bounded: past kMaxGlyphs, the glyphs not seen for longest go. A code point
// that no font has is left to the font's fallback, a box. The system's fonts are asked only
// once such text arrives.
#pragma once

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/host/font_files.h"
#include "history/history_store.h"

class GlyphFallback {
public:
    static constexpr size_t kMaxGlyphs = 8192;

    GlyphFallback();
    ~GlyphFallback();
    // Looks at the received bytes that arrived since the last call; true when glyphs wait.
    bool noteArrived(const history::HistoryStore& store, const ImFont& font);
    // Looks at text (UTF-8).
    void noteText(const char* text, size_t length, const ImFont& font);
    bool waiting() const { return !waiting_.empty(); }
    // Finds the files of the waiting glyphs, until deadline (at least one each call); true
    // when the atlas must be built anew.
    bool takeWaiting(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    // While the atlas is built: the fonts that supply the glyphs, merged into the font just
    // added, which is sizePixels high and drawn at density times that.
    void addTo(ImFontAtlas& atlas, float sizePixels, float density);

    size_t glyphCount() const { return lastSeen_.size(); }
    // The font files' bytes kept for rebuilding (mapped, on Linux: in the page cache).
    size_t fileBytes() const;

private:
    struct LoadedFile {
        FontFile file;
        std::unique_ptr<FontBytes> bytes;
        std::set<ImWchar> glyphs;
        std::vector<ImWchar> narrowRanges, wideRanges;  // for the atlas: pairs, 0-terminated
    };
    void noteCodePoint(uint32_t codePoint, const ImFont& font);
    LoadedFile* open(const FontFile& file);
    void dropOldest();

    std::unique_ptr<FontFiles> files_;
    std::vector<std::unique_ptr<LoadedFile>> loaded_;
    std::map<ImWchar, uint64_t> lastSeen_;  // glyphs loaded, by when last seen
    std::set<ImWchar> missing_;             // no font has them
    std::set<ImWchar> waiting_;
    uint64_t clock_ = 0;
    history::ByteOffset scanned_ = 0;
    uint64_t clears_ = 0;
    std::string scratch_;
};

// East Asian wide and fullwidth: two columns.
bool isWide(uint32_t codePoint);
