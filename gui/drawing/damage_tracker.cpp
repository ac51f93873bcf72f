/*
 * Compares each frame's row bands with the last frame's and returns the rows to draw, or all of
 * them when no comparison holds. Frames must come in drawing order, since each call replaces the
 * kept bands.
 */
#include "gui/drawing/damage_tracker.h"

#include "gui/drawing/background_fill.h"
#include "gui/drawing/gl_lines.h"

namespace {

uint64_t geometryStamp(const ImDrawData& frame) {
    // Fixed point in steps of 1/4096: a scale of 1.5 gives 6144.
    const auto bits = [](float value) { return static_cast<uint64_t>(static_cast<int64_t>(value * 4096)); };
    uint64_t stamp = mixHash(bits(frame.DisplaySize.x), bits(frame.DisplaySize.y));
    stamp = mixHash(stamp, bits(frame.FramebufferScale.x) << 32 | bits(frame.FramebufferScale.y));
    return mixHash(stamp, bits(frame.DisplayPos.x) << 32 | bits(frame.DisplayPos.y));
}

}  // namespace

FrameDamageResult DamageTracker::next(const ImDrawData& frame, uint64_t stamp, bool remade, int height) {
    const uint64_t frameStamp = mixHash(mixHash(stamp, backgroundsStamp()), geometryStamp(frame));
    // Made even when the frame is drawn whole, so that the following one has bands to compare
    // with.
    FrameBands bands = frameBands(frame, frameStamp, haveBands_ ? &bands_ : nullptr, {fillsUniformly, drawsGlLines});
    const bool whole = wholeDue_ || remade || !damageOnly_ || !backgroundsSettled() || !haveBands_;
    FrameDamageResult damage = whole ? FrameDamageResult{{RowSpan{0, height}}, 0} : frameDamage(bands_, bands);
    bands_ = std::move(bands);
    haveBands_ = true;
    wholeDue_ = false;
    return damage;
}

int rowCount(const std::vector<RowSpan>& rows) {
    int count = 0;
    for (const RowSpan& span : rows) count += span.bottom - span.top;
    return count;
}
