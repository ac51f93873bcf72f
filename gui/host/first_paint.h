// What the first frame would otherwise do first on the renderer, done ahead of it, inside
// the first frame's pause (first_pause.h): the renderer's shaders and font texture made,
// and its first draw, which software GL compiles on first use (or takes from its disk
// cache). The draw is a small square in a corner of the back buffer, drawn as the GUI
// draws everything; nothing of it shows, since the first frame clears the buffer first.
#pragma once

// After the GUI host's Init, before the first frame, on the window's context.
void prepareFirstPaint(int framebufferWidth, int framebufferHeight);
