// What the first frame would otherwise do first on the renderer, done ahead of it, inside
// the first frame's pause (first_pause.h): the renderer's shaders and font texture made,
// its first draw (which software GL compiles on first use), and the backgrounds' colours
// read back from their layers drawn small in a corner of the back buffer, so that the
// first frame paints them as fills, as every later frame does, instead of blending the
// layers over the whole window. Nothing of it shows: the corner is filled with the clear
// colour again, and the first frame clears the buffer before it draws.
#pragma once

#include "gui/host/background_fill.h"

// After the GUI host's Init, before the first frame, on the window's context. Without
// access (null) the renderer is prepared alone and the first frame reads the colours
// back itself.
void prepareFirstPaint(const FramebufferAccess* access, int framebufferWidth, int framebufferHeight);
