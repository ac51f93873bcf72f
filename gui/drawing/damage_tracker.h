// What each frame must draw, frame after frame: the bands of the last frame kept to compare
// the next one with (frame_damage.h), and what the draw data cannot tell (the first frame,
// a new size, the backgrounds still being read back, a lost window) drawn whole.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "gui/drawing/frame_damage.h"

class DamageTracker {
public:
    // The rows that differ from the last frame; every row when it cannot be compared.
    // `stamp`: a hash of what else the pixels depend on; `remade`: the kept pixels are lost.
    FrameDamageResult next(const ImDrawData& frame, uint64_t stamp, bool remade, int height);
    // The next frame is drawn whole.
    void damageAll() { wholeDue_ = true; }
    // Off: every frame drawn whole.
    void drawOnlyDamage(bool on) { damageOnly_ = on; }
    const FrameBands& bands() const { return bands_; }

private:
    FrameBands bands_;
    bool haveBands_ = false;
    bool wholeDue_ = true;
    bool damageOnly_ = true;
};

// The frame's rows the painters draw: all of them, or those the damage names.
inline bool isWhole(const std::vector<RowSpan>& rows, int height) {
    return rows.size() == 1 && rows[0] == RowSpan{0, height};
}

// The scrolling region's rows, from the top.
inline RowSpan regionRows(const FrameBands& bands) {
    return {bands.regionTop, bands.regionTop + bands.region.height};
}

// How many rows the spans hold.
int rowCount(const std::vector<RowSpan>& rows);
