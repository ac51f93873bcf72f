// The framebuffer that outlives the frame: every frame is drawn into it, and only what
// changed needs drawing, since the rest is still there from the frames before. Showing it
// is a copy into the window's back buffer.
#pragma once

#include "gui/drawing/gl_loader.h"
#include "gui/drawing/pixel_box.h"

class KeptFrame {
public:
    explicit KeptFrame(const GlFunctions& gl) : gl_(gl) {}
    ~KeptFrame();
    KeptFrame(const KeptFrame&) = delete;
    KeptFrame& operator=(const KeptFrame&) = delete;

    // Binds it for drawing, made anew when the size changed (`remade`, its pixels then
    // undefined). False when the context cannot give one: frames then go to the window.
    bool bind(int width, int height, bool& remade);
    // Copies box of it into the same box of the window's back buffer, which is then bound.
    void copyToWindow(const PixelBox& box);
    // Moves the pixels of box up by rows (down when negative), within the box; rows it
    // leaves keep what they held.
    void shiftUp(const PixelBox& box, int rows);
    void readPixels(unsigned char* rgba) const;  // the whole of it, rows bottom first
    // Box of it as X11's 32-bit pixels are laid out in memory (blue, green, red, alpha),
    // rows bottom first.
    void readBgra(const PixelBox& box, unsigned char* bgra) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool make(int width, int height);
    void release();

    const GlFunctions& gl_;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned scratchFramebuffer_ = 0;  // overlapping copies go through it
    unsigned scratchColour_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool failed_ = false;
};
