/*
 * Paints Dear ImGui frames in memory and hands the changed parts to a surface. paint() gets the
 * surface's pixels, asks the damage tracker which rows changed, moves scrolled pixels where it
 * can, redraws the damaged rows and shows the result. drawRows() does the drawing, with the canvas
 * limited to one span at a time and set as the target for fills and lines. The order is fixed: the
 * shift needs the previous frame's pixels, so it comes before any drawing.
 */
#include "gui/drawing/software_painter.h"

#include <algorithm>
#include <cmath>

#include "gui/drawing/background_fill.h"
#include "gui/drawing/software_access.h"

namespace {

uint32_t rgbOf(const float colour[4]) {
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128. Values must lie in 0 to 1, as
    // nothing clamps them and a larger one would spill into the next channel.
    const auto byte = [](float value) { return static_cast<uint32_t>(std::lround(value * 255)); };
    return byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// Dear ImGui's font atlas is the one texture; its coverage stays after the GL's copy is gone.
SoftwareTexture fontTexture() {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // An atlas without pixels gives a default texture instead of a null pointer with a size.
    if (atlas.TexPixelsAlpha8 == nullptr) return SoftwareTexture();
    return {atlas.TexPixelsAlpha8, atlas.TexWidth, atlas.TexHeight};
}

CanvasBox rowsOf(const RowSpan& span, int width) { return {0, span.top, width, span.bottom}; }

// The damage's spans come sorted and apart. Each span walks the whole draw data, which
// costs more than drawing a few rows between two spans again; a pixel's value does not
// depend on the rows drawn with it.
constexpr int kJoinedGapRows = 48;

std::vector<RowSpan> joinedSpans(const std::vector<RowSpan>& rows) {
    std::vector<RowSpan> joined;
    for (const RowSpan& span : rows) {
        // Rows 0 to 10 and 40 to 60 lie 30 apart and become 0 to 60; a span from 120 is 60 further
        // on and stays separate. Comparing with the last span only is enough because the input is
        // sorted.
        if (!joined.empty() && span.top - joined.back().bottom < kJoinedGapRows) {
            joined.back().bottom = std::max(joined.back().bottom, span.bottom);
        } else {
            joined.push_back(span);
        }
    }
    return joined;
}

}  // namespace

uint32_t* MemorySurface::frame(int width, int height, int& stride, bool& remade) {
    remade = width != width_ || height != height_;
    // A new size clears all pixels even when the area is the same, since old rows would lie at the
    // wrong places. `remade` tells the painter that nothing can be reused.
    if (remade) pixels_.assign(static_cast<size_t>(width) * height, 0);
    width_ = width;
    height_ = height;
    stride = width;
    return pixels_.data();
}

SoftwarePainter::SoftwarePainter(const float clearColor[4], SoftwareSurface& surface)
    : clearColour_(rgbOf(clearColor)), surface_(surface) {}

void SoftwarePainter::paint(ImDrawData& frame, uint64_t stamp) {
    const int width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
    const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    if (width <= 0 || height <= 0) return;
    int stride = 0;
    bool remade = false;
    uint32_t* pixels = surface_.frame(width, height, stride, remade);
    // Returns before the damage tracker sees the frame, so changes that were never drawn aren't
    // counted as drawn.
    if (pixels == nullptr) return;
    canvas_ = {pixels, width, height, stride, 0, height};
    FrameDamageResult damage = damage_.next(frame, stamp, remade, height);
    const bool whole = isWhole(damage.rows, height);
    const FrameBands& bands = damage_.bands();
    // Moving pixels is pointless when every row is drawn again anyway.
    lastShift_ = whole ? 0 : damage.shift;
    if (lastShift_ != 0) {
        const CanvasBox region{bands.region.x, bands.regionTop, bands.region.x + bands.region.width,
                               regionRows(bands).bottom};
        std::vector<std::pair<int, int>> redrawn;
        for (const RowSpan& span : damage.rows) redrawn.emplace_back(span.top, span.bottom);
        shiftCanvasUp(canvas_, region, lastShift_, redrawn);
    }
    drawRows(frame, damage.rows, stamp);
    // Taken before the shifted region is added below, so it records the rows that were drawn, not
    // those that were shown.
    lastRows_ = damage.rows;
    // The region's pixels all moved.
    if (lastShift_ != 0) damage.rows.push_back(regionRows(bands));
    std::vector<CanvasBox> boxes;
    // Moved rows have to be shown although they weren't redrawn. The region can overlap the
    // damaged rows, so the spans are merged before they become boxes.
    for (const RowSpan& span : mergedSpans(std::move(damage.rows))) boxes.push_back(rowsOf(span, width));
    if (!boxes.empty()) surface_.show(boxes);
}

void SoftwarePainter::drawRows(ImDrawData& frame, const std::vector<RowSpan>& rows, uint64_t stamp) {
    SoftwareTexture texture = fontTexture();
    // Must come before rasterising: coverage from an earlier atlas would otherwise be used for the
    // new one.
    coverage_.useFor(texture.alpha, stamp);
    texture.coverage = &coverage_;
    // Background and plot callbacks inside the draw data reach this same canvas_, so they see the
    // limits set for each span below.
    paintOnCanvas(&canvas_);
    for (const RowSpan& span : joinedSpans(rows)) {
        canvas_.limitTop = span.top;
        canvas_.limitBottom = span.bottom;
        // The fills cover every pixel with their colours first.
        if (!backgroundsFilled()) fillCanvas(canvas_, rowsOf(span, canvas_.width), clearColour_);
        rasteriseDrawData(frame, canvas_, texture);
    }
    // Takes the target away again, so fills or lines outside a frame do nothing.
    paintOnCanvas(nullptr);
    // Opens the limits to the full height again, so the last span's limits don't linger on the
    // canvas.
    canvas_.limitTop = 0;
    canvas_.limitBottom = canvas_.height;
}
