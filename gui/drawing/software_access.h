// The backgrounds' fills and read-backs and the plot's line strips, on the canvas that the
// software painter draws: the same hooks the GL serves on its own path.
#pragma once

#include "gui/drawing/background_fill.h"
#include "gui/drawing/gl_lines.h"
#include "gui/drawing/software_raster.h"

// Where the fills, read-backs and lines go while a frame is drawn (null: nowhere).
void paintOnCanvas(SoftwareCanvas* canvas);

const FramebufferAccess* softwareFramebufferAccess(const float clearColor[4]);
const LineAccess* softwareLineAccess();
