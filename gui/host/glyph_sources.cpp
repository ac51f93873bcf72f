/*
 * Maps glyphs to the font files that hold them and feeds those files to an atlas as merged
 * sources. find opens files through open and records their indices in fontsOf_; addTo later reads
 * both, skipping a glyph that find has not accepted. Entries of loaded_ are appended and never
 * removed or reordered, which keeps the stored indices valid. This object must outlive the atlas's
 * build, since the atlas is given pointers to its ranges and font bytes.
 */
#include "gui/host/glyph_sources.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/host/glyph_fallback.h"

namespace {

constexpr float kColumnShare = 7.0f / 13.0f;  // the built-in font's cell: 7 px wide for 13 px of height
constexpr size_t kNone = static_cast<size_t>(-1);

// sorted must be ascending: runs of consecutive code points collapse into pairs of first and last.
// {65, 66, 67, 70} gives 65, 67, 70, 70, 0; no glyphs give just the 0.
void appendRanges(std::vector<ImWchar>& ranges, const std::vector<ImWchar>& sorted) {
    ranges.clear();
    for (size_t at = 0; at < sorted.size();) {
        size_t end = at + 1;
        while (end < sorted.size() && sorted[end] == sorted[end - 1] + 1) ++end;
        ranges.push_back(sorted[at]);
        ranges.push_back(sorted[end - 1]);
        at = end;
    }
    ranges.push_back(0);
}

}  // namespace

GlyphSources::GlyphSources() = default;
GlyphSources::~GlyphSources() = default;

size_t GlyphSources::open(const FontFile& file) {
    for (size_t at = 0; at < loaded_.size(); ++at) {
        if (loaded_[at].file == file) return at;
    }
    std::unique_ptr<FontBytes> bytes = readFontFile(file.path);
    // Checked before it is stored, so entries in loaded_ have bytes that addTo and fileBytes can
    // dereference without a test.
    if (!bytes || !holdsFontFace(bytes->data, bytes->size, file.index)) return kNone;
    loaded_.push_back(LoadedFile{file, std::move(bytes), {}, {}});
    return loaded_.size() - 1;
}

bool GlyphSources::find(ImWchar c) {
    if (fontsOf_.count(c)) return true;
    if (!files_) files_ = std::make_unique<FontFiles>();
    std::vector<size_t> fonts;
    for (const FontFile& candidate : files_->filesFor(c)) {
        const size_t at = open(candidate);
        if (at != kNone) fonts.push_back(at);
    }
    if (fonts.empty()) return false;
    fontsOf_[c] = std::move(fonts);
    return true;
}

void GlyphSources::addTo(ImFontAtlas& atlas, const std::vector<ImWchar>& glyphs, float sizePixels, float density) {
    std::vector<std::vector<ImWchar>> narrow(loaded_.size()), wide(loaded_.size());
    std::vector<ImWchar> sorted(glyphs);
    std::sort(sorted.begin(), sorted.end());
    for (const ImWchar c : sorted) {
        const auto fonts = fontsOf_.find(c);
        if (fonts == fontsOf_.end()) continue;
        for (const size_t at : fonts->second) (isWide(c) ? wide : narrow)[at].push_back(c);
    }
    // At 13 pixels a column is 7 and a wide glyph 14; at 20, 10.77 rounds to 11 and a wide glyph
    // gets 22, exactly two columns.
    const float column = std::round(sizePixels * kColumnShare);
    for (size_t at = 0; at < loaded_.size(); ++at) {
        LoadedFile& file = loaded_[at];
        appendRanges(file.narrowRanges, narrow[at]);
        appendRanges(file.wideRanges, wide[at]);
        for (const bool isWideSet : {false, true}) {
            const std::vector<ImWchar>& ranges = isWideSet ? file.wideRanges : file.narrowRanges;
            // One pair and the terminator make 3; fewer means this file supplies no glyph of this
            // width.
            if (ranges.size() < 3) continue;
            ImFontConfig config;
            config.MergeMode = true;
            // Owned, or the atlas copies the whole file (20 MiB for the CJK collection) at
            // every build; then disowned, so that it never frees the mapped bytes.
            config.FontDataOwnedByAtlas = true;
            config.FontNo = file.file.index;
            config.RasterizerDensity = density;
            config.OversampleH = 1;
            config.OversampleV = 1;
            config.GlyphMinAdvanceX = config.GlyphMaxAdvanceX = column * (isWideSet ? 2 : 1);
            // Read only: the atlas never writes the bytes.
            atlas.AddFontFromMemoryTTF(const_cast<char*>(file.bytes->data), static_cast<int>(file.bytes->size),
                                       sizePixels, &config, ranges.data());
            // The atlas stored its own copy of config, so the flag is cleared there; changing
            // config now would do nothing.
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        }
    }
}

size_t GlyphSources::fileBytes() const {
    size_t bytes = 0;
    for (const LoadedFile& file : loaded_) bytes += file.bytes->size;
    return bytes;
}
