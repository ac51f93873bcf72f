/*
 * Keeps a rendered frame in an offscreen framebuffer, so that later frames need to redraw only
 * part of it. bind() comes first in a frame: it builds or reuses the framebuffer and leaves it
 * bound for drawing. shiftUp() can then move pixels already there, and copyToWindow() shows a box
 * of the result. A second framebuffer of the same size serves only as the stopover for shifts. The
 * two are made and deleted together, so framebuffer_ being zero stands for having neither. Every
 * call, the destructor's included, needs the GL context current.
 */
#include "gui/drawing/kept_frame.h"

KeptFrame::~KeptFrame() { release(); }

void KeptFrame::release() {
    if (framebuffer_ == 0) return;
    const unsigned framebuffers[2] = {framebuffer_, scratchFramebuffer_};
    const unsigned colours[2] = {colour_, scratchColour_};
    gl_.deleteFramebuffers(2, framebuffers);
    gl_.deleteRenderbuffers(2, colours);
    // Zeroing the names makes a second release() do nothing and tells bind() to build anew.
    framebuffer_ = colour_ = scratchFramebuffer_ = scratchColour_ = 0;
    width_ = height_ = 0;
}

namespace {

// Allocates the storage first, since completeness is judged on the attached image's size and
// format. Leaves both the framebuffer and the renderbuffer bound, which make() relies on.
bool attach(const GlFunctions& gl, unsigned framebuffer, unsigned colour, int width, int height) {
    gl.bindRenderbuffer(GL_RENDERBUFFER, colour);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool KeptFrame::make(int width, int height) {
    release();
    unsigned framebuffers[2] = {};
    unsigned colours[2] = {};
    gl_.genFramebuffers(2, framebuffers);
    gl_.genRenderbuffers(2, colours);
    framebuffer_ = framebuffers[0];
    scratchFramebuffer_ = framebuffers[1];
    colour_ = colours[0];
    scratchColour_ = colours[1];
    width_ = width;
    height_ = height;
    // The kept framebuffer is attached last so that it is the one still bound on success: bind()
    // returns straight after make() without binding again.
    const bool complete = attach(gl_, scratchFramebuffer_, scratchColour_, width, height) &&
                          attach(gl_, framebuffer_, colour_, width, height);
    gl_.bindRenderbuffer(GL_RENDERBUFFER, 0);
    if (complete) return true;
    // The window's framebuffer is bound again because the caller draws there when bind() returns
    // false.
    gl_.bindFramebuffer(GL_FRAMEBUFFER, 0);
    release();
    return false;
}

bool KeptFrame::bind(int width, int height, bool& remade) {
    remade = false;
    // One failed build is final: failed_ is never cleared, so later calls return at once instead
    // of trying to allocate in each frame.
    if (failed_ || !canKeepFrames(gl_)) return false;
    if (framebuffer_ == 0 || width != width_ || height != height_) {
        remade = true;
        failed_ = !make(width, height);
        return !failed_;
    }
    gl_.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

// Source and target boxes are equal, so GL_NEAREST copies pixel for pixel. An enabled scissor test
// clips blits too, so it has to be off or cover the box.
void KeptFrame::copyToWindow(const PixelBox& box) {
    gl_.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const int right = box.x + box.width;
    const int top = box.y + box.height;
    gl_.blitFramebuffer(box.x, box.y, right, top, box.x, box.y, right, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

void KeptFrame::shiftUp(const PixelBox& box, int rows) {
    // Rows that stay inside the box after the move. With a shift as tall as the box or taller
    // nothing survives, and the pixels are left as they are.
    const int kept = box.height - (rows < 0 ? -rows : rows);
    if (rows == 0 || kept <= 0) return;
    // In OpenGL's rows, counted from the bottom: up is towards larger y.
    const int from = rows > 0 ? box.y : box.y - rows;
    // For y = 10, height = 100 and rows = 20, kept is 80: rows 10 to 90 go to 30 to 110, and 10 to
    // 30 keep their old pixels. With rows = -20, rows 30 to 110 go to 10 to 90.
    const int to = rows > 0 ? box.y + rows : box.y;
    const int right = box.x + box.width;
    gl_.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.bindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer_);
    // Two blits through the scratch, because OpenGL leaves a blit undefined when source and target
    // overlap in the same buffer.
    gl_.blitFramebuffer(box.x, from, right, from + kept, box.x, from, right, from + kept, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    gl_.bindFramebuffer(GL_READ_FRAMEBUFFER, scratchFramebuffer_);
    gl_.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    gl_.blitFramebuffer(box.x, from, right, from + kept, box.x, to, right, to + kept, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Drawing usually goes on after a shift, so both the read and the draw binding return to the
    // kept framebuffer.
    gl_.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// The caller's buffer must hold width_ * height_ * 4 bytes. Four-byte pixels fit the default pack
// alignment, so no padding comes between rows. The read binding stays on the kept framebuffer.
void KeptFrame::readPixels(unsigned char* rgba) const {
    gl_.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.readPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void KeptFrame::readBgra(const PixelBox& box, unsigned char* bgra) const {
    gl_.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_.readPixels(box.x, box.y, box.width, box.height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}
