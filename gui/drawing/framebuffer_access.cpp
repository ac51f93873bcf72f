#include "gui/drawing/framebuffer_access.h"

namespace {

const GlFunctions* functions = nullptr;
FramebufferAccess access;
const PixelBox* fillLimit = nullptr;

// A clear obeys the scissor box, which the renderer keeps enabled. A box as large as the
// framebuffer makes it a plain clear; Mesa draws any smaller one as an opaque quad, which
// still costs less than blending the layers.
void fillRect(int x, int y, int width, int height, const unsigned char rgb[3]) {
    PixelBox box{x, y, width, height};
    if (fillLimit != nullptr) box = intersection(box, *fillLimit);
    if (box.empty()) return;
    functions->scissor(box.x, box.y, box.width, box.height);
    functions->clearColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    functions->clear(GL_COLOR_BUFFER_BIT);
}

void readPixel(int x, int y, unsigned char rgb[3]) {
    unsigned char rgba[4] = {};
    functions->readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int channel = 0; channel < 3; ++channel) rgb[channel] = rgba[channel];
}

}  // namespace

const FramebufferAccess* framebufferAccessFor(const GlFunctions& gl, const float clearColor[4]) {
    if (gl.scissor == nullptr || gl.readPixels == nullptr) return nullptr;
    functions = &gl;
    access.clearColor[0] = clearColor[0];
    access.clearColor[1] = clearColor[1];
    access.clearColor[2] = clearColor[2];
    access.fill = fillRect;
    access.read = readPixel;
    return &access;
}

void limitFills(const PixelBox* box) { fillLimit = box; }
