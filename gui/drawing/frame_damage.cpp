#include "gui/drawing/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/drawing/damage_clip.h"

namespace {

constexpr uint64_t kSeed = 0x9e3779b97f4a7c15ull;

uint64_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t vertexHash(const ImDrawVert& vertex) {
    uint64_t hash = mixHash(bitsOf(vertex.pos.x), bitsOf(vertex.pos.y));
    hash = mixHash(hash, bitsOf(vertex.uv.x) << 32 | bitsOf(vertex.uv.y));
    return mixHash(hash, vertex.col);
}

struct FrameGeometry {
    int height;
    ImVec2 offset;
    ImVec2 scale;
    int bands;
};

int bandOfRow(int row, const FrameGeometry& frame) { return std::clamp(row / kDamageBandRows, 0, frame.bands - 1); }

// The bands from the rows first to last, clamped to the framebuffer; none when it lies outside.
bool bandsOfRows(float first, float last, const FrameGeometry& frame, int& from, int& to) {
    if (last < 0 || first >= static_cast<float>(frame.height)) return false;
    // One row of slack each side: a triangle's pixels lie within its bounds, rounded outwards.
    from = bandOfRow(static_cast<int>(std::floor(first)) - 1, frame);
    to = bandOfRow(static_cast<int>(std::floor(last)) + 1, frame);
    return true;
}

void hashCommand(const ImDrawList& list, const ImDrawCmd& command, const FrameGeometry& frame,
                 std::vector<uint64_t>& bands) {
    const PixelBox box = scissorOf(command.ClipRect, frame.offset, frame.scale, frame.height);
    if (box.empty()) return;
    const uint64_t header = mixHash(mixHash(static_cast<uint64_t>(box.x) << 32 | static_cast<uint32_t>(box.width),
                                            static_cast<uint64_t>(box.y) << 32 | static_cast<uint32_t>(box.height)),
                                    reinterpret_cast<uintptr_t>(command.TextureId));
    const float boxTop = static_cast<float>(frame.height - box.y - box.height);
    const float boxBottom = static_cast<float>(frame.height - box.y);
    const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
    const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
    for (unsigned at = 0; at + 3 <= command.ElemCount; at += 3) {
        const ImDrawVert* corner[3] = {&vertices[indices[at]], &vertices[indices[at + 1]], &vertices[indices[at + 2]]};
        const float top = std::min({corner[0]->pos.y, corner[1]->pos.y, corner[2]->pos.y});
        const float bottom = std::max({corner[0]->pos.y, corner[1]->pos.y, corner[2]->pos.y});
        const float first = std::max((top - frame.offset.y) * frame.scale.y, boxTop);
        const float last = std::min((bottom - frame.offset.y) * frame.scale.y, boxBottom);
        int from = 0;
        int to = 0;
        if (last < first || !bandsOfRows(first, last, frame, from, to)) continue;
        uint64_t triangle = header;
        for (const ImDrawVert* vertex : corner) triangle = mixHash(triangle, vertexHash(*vertex));
        for (int band = from; band <= to; ++band) bands[band] = mixHash(bands[band], triangle);
    }
}

}  // namespace

uint64_t mixHash(uint64_t hash, uint64_t value) {
    hash ^= value + kSeed + (hash << 6) + (hash >> 2);
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
}

std::vector<uint64_t> bandHashes(const ImDrawData& frame, uint64_t stamp) {
    const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    const FrameGeometry geometry{height, frame.DisplayPos, frame.FramebufferScale,
                                 std::max(1, (height + kDamageBandRows - 1) / kDamageBandRows)};
    std::vector<uint64_t> bands(geometry.bands, mixHash(kSeed, stamp));
    for (const ImDrawList* list : frame.CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback == nullptr) {
                hashCommand(*list, command, geometry, bands);
                continue;
            }
            // A callback may draw anywhere.
            const uint64_t callback = mixHash(reinterpret_cast<uintptr_t>(command.UserCallback),
                                              reinterpret_cast<uintptr_t>(command.UserCallbackData));
            for (uint64_t& band : bands) band = mixHash(band, callback);
        }
    }
    return bands;
}

std::vector<RowSpan> changedRows(const std::vector<uint64_t>& before, const std::vector<uint64_t>& now,
                                 int framebufferHeight) {
    if (before.size() != now.size()) return {RowSpan{0, framebufferHeight}};
    std::vector<RowSpan> spans;
    for (size_t band = 0; band < now.size(); ++band) {
        if (before[band] == now[band]) continue;
        const int top = static_cast<int>(band) * kDamageBandRows;
        const int bottom = std::min(top + kDamageBandRows, framebufferHeight);
        if (!spans.empty() && spans.back().bottom == top) {
            spans.back().bottom = bottom;
        } else {
            spans.push_back({top, bottom});
        }
    }
    return spans;
}
