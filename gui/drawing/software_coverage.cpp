/*
 * Stores computed glyph coverage by key, for one texture state at a time. useFor() has to come
 * before the lookups of a frame, as it drops everything when the texture changed; then find() is
 * tried and keep() stores what was missing.
 */
#include "gui/drawing/software_coverage.h"

#include "gui/drawing/frame_damage.h"

namespace {

// Rectangles kept at most, some thousand glyphs of text in a few sizes: a few MiB.
constexpr size_t kMostKept = 16384;

}  // namespace

size_t CoverageCache::KeyHash::operator()(const Key& key) const {
    uint64_t hash = 0;
    for (const uint32_t part : key) hash = mixHash(hash, part);
    return static_cast<size_t>(hash);
}

const std::vector<unsigned char>* CoverageCache::find(const Key& key) const {
    const auto found = kept_.find(key);
    return found == kept_.end() ? nullptr : &found->second;
}

const std::vector<unsigned char>& CoverageCache::keep(const Key& key, std::vector<unsigned char> coverage) {
    // Drops everything at the limit instead of tracking age. References handed out earlier by
    // find() or keep() are then dangling, so none should be held across a call to keep().
    if (kept_.size() >= kMostKept) kept_.clear();
    return kept_[key] = std::move(coverage);
}

void CoverageCache::useFor(const void* texels, uint64_t stamp) {
    // The address alone isn't enough: texels can change in place, or a new atlas can land at the
    // old address, and then only the stamp differs.
    if (texels == texels_ && stamp == stamp_) return;
    kept_.clear();
    texels_ = texels;
    stamp_ = stamp;
}
