// The monitor window's two backgrounds, painted as plain fills. Both are translucent
// and lie over each other (the clear colour, the window's background, the history
// panel's two layers of the frame colour), and software GL spends most of a frame
// blending them pixel by pixel. Their colours never change: once a frame drawn the
// usual way has shown them, they are read back from it and later frames fill the two
// areas with exactly those colours, before any window is drawn. Without framebuffer
// access, or until the read-back matches the style, the layers are drawn as usual.
#pragma once

#include <imgui.h>

#include <cstdint>

// The framebuffer calls the fills need; coordinates are framebuffer pixels with the
// origin at the bottom left, as OpenGL counts them.
struct FramebufferAccess {
    float clearColor[3] = {};  // what each frame is cleared to first, 0..1
    void (*fill)(int x, int y, int width, int height, const unsigned char rgb[3]) = nullptr;
    void (*read)(int x, int y, unsigned char rgb[3]) = nullptr;
};

// Null (the default) keeps the layers; tests and the headless window never fill.
void useFramebufferAccess(const FramebufferAccess* access);

// Whether this frame paints the backgrounds as fills (the window code then draws them
// transparent); otherwise it reads them back from what the layers drew.
bool backgroundsFilled();

// Whether later frames paint the backgrounds as this one does: false while frames still
// read them back, which needs the whole frame drawn.
bool backgroundsSettled();
// Whether callback is the fills' and paints every pixel of box (framebuffer pixels) in one
// colour: inside the history panel or the plot.
struct PixelBox;
bool fillsUniformly(ImDrawCallback callback, const PixelBox& box);
// A hash of what the fills paint (their areas and colours), for the frame's damage.
uint64_t backgroundsStamp();

// Called inside the monitor window right after it began, and inside the history panel
// once both of its layers are drawn: the area each background covers.
void noteWindowBackground(ImVec2 from, ImVec2 to);
void noteHistoryBackground(ImVec2 from, ImVec2 to);
// The plot's panel, above the history panel and of its colour; noted after the window's.
void notePlotBackground(ImVec2 from, ImVec2 to);

struct ImRect;
// The parts of outer that inner leaves free, as at most four rectangles (above, below,
// left, right of it); their count. All of outer when inner does not overlap it.
int bandsAround(const ImRect& outer, const ImRect& inner, ImRect bands[4]);

// What the style's layers blend to over the clear colour (0..1), as 0..255 values: the
// window's background, and the history panel's two layers over it.
void blendedBackgrounds(const float clearColor[3], float window[3], float history[3]);

// The colour of `over` (alpha blended) laid over an opaque `under`, as 0..255 values.
void blendOver(const ImVec4& over, const float under[3], float out[3]);
