// A rectangle of framebuffer pixels as OpenGL counts them: origin at the bottom left.
#pragma once

struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelBox& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The part the two share; empty (all zero) when none.
PixelBox intersection(const PixelBox& a, const PixelBox& b);

// The framebuffer rows from top (counted from the top) to bottom, across its whole width.
PixelBox rowsBox(int top, int bottom, int framebufferWidth, int framebufferHeight);
