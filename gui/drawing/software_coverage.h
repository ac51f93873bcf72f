// The coverage of small textured rectangles (glyphs) as the texture's filtering gives it,
// worked out once and kept: a frame draws the same few glyphs again and again, and their
// filtering costs more than their blending. Keyed by all that the filtering reads but the
// texture's texels, whose change empties it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CoverageCache {
public:
    using Key = std::array<uint32_t, 8>;

    // Null when none is kept for key.
    const std::vector<unsigned char>* find(const Key& key) const;
    const std::vector<unsigned char>& keep(const Key& key, std::vector<unsigned char> coverage);
    // The texture (its texels and a stamp of their contents) coverage is kept for; another one
    // empties it.
    void useFor(const void* texels, uint64_t stamp);

private:
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::vector<unsigned char>, KeyHash> kept_;
    const void* texels_ = nullptr;
    uint64_t stamp_ = 0;
};
