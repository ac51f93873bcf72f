// Glyphs the built-in font lacks, taken from the system's fonts: the code points of the
// received text are looked at as they arrive, and those the atlas has not are found and
// built into a new atlas off the window's thread (glyph_worker.h), which the window then
// takes between frames; until then they are drawn as the box. Merged into the built-in font
// at its size, one column wide or two for East Asian wide characters. The atlas stays
// bounded: past kMaxGlyphs, the glyphs not seen for longest go. A code point that no font
// has is left to the font's fallback, the box. The system's fonts are asked only once such
// text arrives.
#pragma once

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/host/glyph_sources.h"
#include "gui/host/glyph_worker.h"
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

    // Between frames: starts finding the glyphs that wait and building the atlas for scale
    // with them, on the worker; false when none wait or a build is under way. wake is called
    // on the worker's thread once its atlas is ready.
    bool startLoading(float scale, std::function<void()> wake = {});
    bool loading() const { return worker_.busy(); }
    bool loaded() const { return worker_.ready(); }
    // Once loaded: the atlas built with the new glyphs (null when none of them was found),
    // the caller's to install. Null while the worker builds.
    ImFontAtlas* takeLoaded();
    // How long the last build took the worker.
    std::chrono::steady_clock::duration lastLoadTime() const { return lastLoadTime_; }
    // Waits for a build under way, keeping what it found but not its atlas: for a build of
    // the font on the window's thread (a new scale), which then holds those glyphs.
    void finishLoading();
    // While the atlas is built on the window's thread: the fonts that supply the glyphs,
    // merged into the font just added, which is sizePixels high and drawn at density times
    // that. Waits for a build under way.
    void addTo(ImFontAtlas& atlas, float sizePixels, float density);

    size_t glyphCount() const { return lastSeen_.size(); }
    // The font files' bytes kept (mapped, on Linux: in the page cache).
    size_t fileBytes() const;

private:
    void noteCodePoint(uint32_t codePoint, const ImFont& font);
    // The result's glyphs taken in; its atlas left to the caller.
    ImFontAtlas* apply(std::unique_ptr<GlyphResult> result);
    void dropOldest(size_t count);
    std::vector<ImWchar> kept() const;

    std::unique_ptr<GlyphSources> sources_;  // null while the worker has them
    GlyphWorker worker_;
    std::map<ImWchar, uint64_t> lastSeen_;  // glyphs loaded, by when last seen
    std::set<ImWchar> missing_;             // no font has them
    std::set<ImWchar> waiting_;
    std::set<ImWchar> inWork_;   // being looked for by the worker
    std::set<ImWchar> dropped_;  // left out of the atlas the worker builds
    std::chrono::steady_clock::duration lastLoadTime_{};
    uint64_t clock_ = 0;
    history::ByteOffset scanned_ = 0;
    uint64_t clears_ = 0;
};

// East Asian wide and fullwidth: two columns.
bool isWide(uint32_t codePoint);
