#include "gui/drawing/frame_painter.h"

#include "gui/drawing/background_fill.h"
#include "gui/drawing/damage_clip.h"
#include "gui/drawing/framebuffer_access.h"

namespace {

// Damage this much of the frame or more and it is drawn whole: software GL paints a plain
// clear of the whole framebuffer at memory speed, and a scissored one as a quad.
constexpr int kWholeShareNumerator = 2;
constexpr int kWholeShareDenominator = 3;

}  // namespace

FramePainter::FramePainter(const GlFunctions& gl, const float clearColor[4], RenderDrawData render,
                           Presenter* presenter)
    : gl_(gl), clearColor_{clearColor[0], clearColor[1], clearColor[2], clearColor[3]}, render_(render),
      presenter_(presenter), kept_(gl) {}

void FramePainter::paint(ImDrawData& frame, uint64_t stamp) {
    const int width = static_cast<int>(frame.DisplaySize.x * frame.FramebufferScale.x);
    const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    if (width <= 0 || height <= 0) return;
    bool remade = false;
    keeping_ = kept_.bind(width, height, remade);
    if (!keeping_) return drawIntoWindow(frame, height);
    FrameDamageResult damage = damage_.next(frame, stamp, remade, height);
    const RowSpan all{0, height};
    const bool big = rowCount(damage.rows) * kWholeShareDenominator >= height * kWholeShareNumerator;
    // A frame drawn whole goes straight to the window, as without a kept framebuffer: that
    // saves a copy of the whole. The kept one then misses it and the next frame is drawn
    // whole into it.
    if (big && presenter_ != nullptr) {
        keptStale_ = true;
        gl_.bindFramebuffer(GL_FRAMEBUFFER, 0);
        return drawIntoWindow(frame, height);
    }
    if (big || keptStale_) damage = {{all}, 0};
    keptStale_ = false;
    drawIntoKept(frame, damage, height);
}

void FramePainter::drawIntoKept(ImDrawData& frame, FrameDamageResult& damage, int height) {
    std::vector<RowSpan>& rows = damage.rows;
    const RowSpan all{0, height};
    bool drawnWhole = isWhole(rows, height);
    if (!drawnWhole && damage.shift != 0) kept_.shiftUp(damage_.bands().region, damage.shift);
    if (drawnWhole) {
        drawWhole(frame);
    } else if (!drawRows(frame, rows)) {
        rows = {all};
        drawnWhole = true;
        drawWhole(frame);
    }
    lastRows_ = rows;
    lastShift_ = drawnWhole ? 0 : damage.shift;
    // The region's pixels all moved.
    if (lastShift_ != 0) rows.push_back(regionRows(damage_.bands()));
    show(mergedSpans(std::move(rows)), drawnWhole);
}

void FramePainter::drawIntoWindow(ImDrawData& frame, int height) {
    drawWhole(frame);
    lastRows_ = {RowSpan{0, height}};
    lastShift_ = 0;
    if (presenter_ != nullptr) presenter_->showWhole();
}

void FramePainter::drawWhole(ImDrawData& frame) {
    gl_.clearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    gl_.clear(GL_COLOR_BUFFER_BIT);
    render_(&frame);
}

bool FramePainter::drawRows(ImDrawData& frame, const std::vector<RowSpan>& rows) {
    const int width = kept_.width();
    const int height = kept_.height();
    bool exact = true;
    gl_.enable(GL_SCISSOR_TEST);
    for (const RowSpan& span : rows) {
        const PixelBox box = rowsBox(span.top, span.bottom, width, height);
        exact = clipToBox(frame, box, clips_);
        if (exact) {
            gl_.scissor(box.x, box.y, box.width, box.height);
            // The fills cover every pixel with their colours first.
            if (!backgroundsFilled()) {
                gl_.clearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
                gl_.clear(GL_COLOR_BUFFER_BIT);
            }
            limitFills(&box);
            render_(&frame);
            limitFills(nullptr);
        }
        restoreClips(frame, clips_);
        if (!exact) break;
    }
    gl_.disable(GL_SCISSOR_TEST);
    return exact;
}

void FramePainter::show(std::vector<RowSpan> rows, bool whole) {
    if (rows.empty() || presenter_ == nullptr) {
        gl_.bindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    const int width = kept_.width();
    const int height = kept_.height();
    std::vector<PixelBox> boxes;
    for (const RowSpan& span : whole ? std::vector<RowSpan>{RowSpan{0, height}} : rows) {
        boxes.push_back(rowsBox(span.top, span.bottom, width, height));
    }
    if (!presenter_->showBoxes(kept_, boxes)) {
        kept_.copyToWindow(rowsBox(0, height, width, height));
        presenter_->showWhole();
    }
    gl_.bindFramebuffer(GL_FRAMEBUFFER, 0);
}
