/*
 * Box arithmetic on whole pixels, with right and top edges exclusive, including the change from
 * rows counted from the top to OpenGL's.
 */
#include "gui/drawing/pixel_box.h"

#include <algorithm>

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    const int left = std::max(a.x, b.x);
    const int bottom = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int top = std::min(a.y + a.height, b.y + b.height);
    // Boxes that only touch share no pixel, hence <= and not <.
    if (right <= left || top <= bottom) return PixelBox();
    return {left, bottom, right - left, top - bottom};
}

PixelBox rowsBox(int top, int bottom, int framebufferWidth, int framebufferHeight) {
    // In a framebuffer 720 high, rows 10 to 30 from the top become y = 690, height = 20.
    return {0, framebufferHeight - bottom, framebufferWidth, bottom - top};
}
