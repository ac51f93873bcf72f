// What the frame loop and the GUI host need of whatever paints the frames: the GL's
// painter (frame_painter.h) or the software one (software_painter.h).
#pragma once

#include <imgui.h>

#include <cstdint>

class Painter {
public:
    virtual ~Painter() = default;
    // Draws the frame and shows it in the window. `stamp`: a hash of what else the pixels
    // depend on (the textures' contents).
    virtual void paint(ImDrawData& frame, uint64_t stamp) = 0;
    // The next frame is drawn and shown whole.
    virtual void damageAll() = 0;
};
