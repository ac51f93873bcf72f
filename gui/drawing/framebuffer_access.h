// Fills and read-backs of the framebuffer on our own GL functions, for the
// monitor window's painted backgrounds.
#pragma once

#include "gui/drawing/gl_loader.h"
#include "gui/drawing/background_fill.h"
#include "gui/drawing/pixel_box.h"

// Null when the context lacks the calls; gl must outlive every frame.
const FramebufferAccess* framebufferAccessFor(const GlFunctions& gl, const float clearColor[4]);

// Keeps the fills inside box while a frame draws only there (null: anywhere).
void limitFills(const PixelBox* box);
