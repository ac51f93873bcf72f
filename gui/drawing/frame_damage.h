// What a frame changed, found from its draw data alone: the framebuffer is cut into bands
// of rows, and each band gets a hash of everything that can draw into it (each triangle
// that reaches it with its vertices, texture and scissor box, each callback). A band whose
// hash differs from the last frame's is damaged; no widget needs to report anything.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "gui/drawing/pixel_box.h"

// Framebuffer rows a band holds.
constexpr int kDamageBandRows = 16;

struct RowSpan {
    int top = 0;  // the first row, counted from the top
    int bottom = 0;  // past the last
    bool operator==(const RowSpan& other) const { return top == other.top && bottom == other.bottom; }
};

// Each band's hash; `stamp` (whatever else the pixels depend on) goes into every band.
std::vector<uint64_t> bandHashes(const ImDrawData& frame, uint64_t stamp);

// The rows of the bands whose hashes differ, adjacent bands merged; every row when the
// band counts differ.
std::vector<RowSpan> changedRows(const std::vector<uint64_t>& before, const std::vector<uint64_t>& now,
                                 int framebufferHeight);

// A hash step, for the stamps that callers put together.
uint64_t mixHash(uint64_t hash, uint64_t value);
