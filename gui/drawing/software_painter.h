// Paints each frame on the CPU (software_raster.h) into memory kept from one frame to the
// next, drawing only the rows whose draw data changed and moving the scrolling region's
// pixels as the GL's painter does, with the same pixels as a whole draw; the rows drawn are
// then shown. For software GL, where the GL would rasterise the same on the CPU, slower,
// and read the pixels back besides. The GL is never called.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "gui/drawing/damage_tracker.h"
#include "gui/drawing/painter.h"
#include "gui/drawing/software_coverage.h"
#include "gui/drawing/software_raster.h"

// Memory the frames are drawn into, and how its boxes reach the window.
class SoftwareSurface {
public:
    virtual ~SoftwareSurface() = default;
    // A frame of width by height pixels, kept from the last one of the same size (else
    // `remade`, its pixels undefined); `stride` pixels a row. Null when there is none.
    virtual uint32_t* frame(int width, int height, int& stride, bool& remade) = 0;
    // Shows these boxes of the frame in the window.
    virtual void show(const std::vector<CanvasBox>& boxes) = 0;
};

// Memory of the process's own, shown nowhere (tests, benchmarks).
class MemorySurface : public SoftwareSurface {
public:
    uint32_t* frame(int width, int height, int& stride, bool& remade) override;
    void show(const std::vector<CanvasBox>&) override {}

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

class SoftwarePainter : public Painter {
public:
    // surface must outlive it.
    SoftwarePainter(const float clearColor[4], SoftwareSurface& surface);

    void paint(ImDrawData& frame, uint64_t stamp) override;
    void damageAll() override { damage_.damageAll(); }
    // Off: every frame drawn whole.
    void drawOnlyDamage(bool on) { damage_.drawOnlyDamage(on); }

    // The rows the last frame drew.
    const std::vector<RowSpan>& lastRows() const { return lastRows_; }
    // Rows the scrolling region's kept pixels moved up in the last frame.
    int lastShift() const { return lastShift_; }
    const SoftwareCanvas& canvas() const { return canvas_; }

private:
    void drawRows(ImDrawData& frame, const std::vector<RowSpan>& rows, uint64_t stamp);

    uint32_t clearColour_;
    SoftwareSurface& surface_;
    SoftwareCanvas canvas_;
    DamageTracker damage_;
    CoverageCache coverage_;
    std::vector<RowSpan> lastRows_;
    int lastShift_ = 0;
};
