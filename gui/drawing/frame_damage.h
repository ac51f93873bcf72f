// What a frame changed, found from its draw data alone: the framebuffer is cut into bands
// of rows, and each band gets a hash of everything that can draw into it (each triangle
// that reaches it with its vertices, texture and scissor box, each callback). A band whose
// hash differs from the last frame's is damaged; no widget needs to report anything.
//
// The scissor box most triangles are drawn in (the history's text) is the scrolling
// region: its triangles are hashed in bands of its content's own rows, and a shift of
// them since the last frame is found by matching rows of triangles. When nothing else
// draws into the region but plain fills, its kept pixels are moved by the shift and only
// the content bands that differ then are drawn.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gui/drawing/pixel_box.h"

// Framebuffer rows a band holds.
constexpr int kDamageBandRows = 16;

struct RowSpan {
    int top = 0;  // the first row, counted from the top
    int bottom = 0;  // past the last
    bool operator==(const RowSpan& other) const { return top == other.top && bottom == other.bottom; }
};

// Whether a callback paints one colour over every pixel of box that it paints at all
// (the backgrounds' fills), so that its pixels there survive a shift.
using UniformFill = bool (*)(ImDrawCallback callback, const PixelBox& box);
// Whether a callback paints only inside its command's clip rectangle, with what it paints
// there marked by triangles of the draw data (the plot's lines).
using MarkedInClip = bool (*)(ImDrawCallback callback);

// What the damage may know of the callbacks; either may be null. Any other callback may
// paint anywhere.
struct KnownCallbacks {
    UniformFill uniform = nullptr;
    MarkedInClip marked = nullptr;
};

struct FrameBands {
    uint64_t stamp = 0;
    int height = 0;
    std::vector<uint64_t> screen;  // bands of framebuffer rows, from the top: every triangle
    std::vector<uint64_t> outside;  // the same without the region's triangles
    PixelBox region;  // empty when no scrolling region
    int regionTop = 0;  // its first row from the top
    bool regionClean = false;  // only the region's own triangles and plain fills draw into it
    // The region's content: its rows of triangles (row from the top -> hash) and its
    // bands, counted from the content row `anchor` at the region's top.
    std::unordered_map<int, uint64_t> rows;
    std::unordered_map<uint64_t, int> rowOfHash;
    int64_t anchor = 0;
    int64_t firstBand = 0;
    std::vector<uint64_t> content;
};

struct FrameDamageResult {
    std::vector<RowSpan> rows;  // merged, top to bottom
    int shift = 0;  // rows the region's kept pixels move up (down when negative) first
};

// The frame's bands; `stamp` (whatever else the pixels depend on) changes all. `before`
// is the last frame's, to find the region's shift.
FrameBands frameBands(const ImDrawData& frame, uint64_t stamp, const FrameBands* before, KnownCallbacks known = {});

// What differs from before; every row when the frames cannot be compared.
FrameDamageResult frameDamage(const FrameBands& before, const FrameBands& now);

// The rows of the screen bands whose hashes differ, adjacent bands merged; every row when
// the band counts differ.
std::vector<RowSpan> changedRows(const std::vector<uint64_t>& before, const std::vector<uint64_t>& now,
                                 int framebufferHeight);

// Sorted, with those that touch or overlap made one.
std::vector<RowSpan> mergedSpans(std::vector<RowSpan> spans);

// A hash step, for the stamps that callers put together.
uint64_t mixHash(uint64_t hash, uint64_t value);
