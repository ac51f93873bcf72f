// Paints each frame into the kept framebuffer, drawing only the rows whose draw data
// changed (frame_damage.h), each narrowed to those rows (damage_clip.h), and shows it in
// the window. Whatever the draw data cannot tell (the first frame, a new size, the
// backgrounds still being read back, a lost window) is drawn whole. Where the context
// gives no framebuffer of its own, each frame goes to the window whole, as it always did.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "gui/drawing/damage_tracker.h"
#include "gui/drawing/kept_frame.h"
#include "gui/drawing/painter.h"

class KeptFrame;

// How frames reach the screen: the kept framebuffer copied into the window's back buffer
// and swapped, or boxes of it put into the window directly.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows only boxes of the kept framebuffer; false when this presenter cannot (the
    // painter then copies the whole into the back buffer and calls showWhole).
    virtual bool showBoxes(const KeptFrame& kept, const std::vector<PixelBox>& boxes) = 0;
    virtual void showWhole() = 0;  // the back buffer, by a swap
};

using RenderDrawData = void (*)(ImDrawData* frame);

class FramePainter : public Painter {
public:
    // gl and presenter (which may be null: nothing shown) must outlive it.
    FramePainter(const GlFunctions& gl, const float clearColor[4], RenderDrawData render, Presenter* presenter);

    void paint(ImDrawData& frame, uint64_t stamp) override;
    void damageAll() override { damage_.damageAll(); }
    // Off: every frame drawn whole, still into the kept framebuffer.
    void drawOnlyDamage(bool on) { damage_.drawOnlyDamage(on); }

    // The rows the last frame drew; every row when it drew into the window itself.
    const std::vector<RowSpan>& lastRows() const { return lastRows_; }
    // Rows the scrolling region's kept pixels moved up in the last frame.
    int lastShift() const { return lastShift_; }
    bool keeping() const { return keeping_; }
    const KeptFrame& kept() const { return kept_; }

private:
    void drawIntoKept(ImDrawData& frame, FrameDamageResult& damage, int height);
    void drawWhole(ImDrawData& frame);
    void drawIntoWindow(ImDrawData& frame, int height);
    // False when a narrowing was not exact: the frame is then drawn whole.
    bool drawRows(ImDrawData& frame, const std::vector<RowSpan>& rows);
    void show(std::vector<RowSpan> rows, bool whole);

    const GlFunctions& gl_;
    float clearColor_[4];
    RenderDrawData render_;
    Presenter* presenter_;
    KeptFrame kept_;
    DamageTracker damage_;
    std::vector<RowSpan> lastRows_;
    std::vector<ImVec4> clips_;
    bool keeping_ = false;
    bool keptStale_ = false;  // the last frame went to the window alone
    int lastShift_ = 0;
};
