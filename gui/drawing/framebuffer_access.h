// Fills and read-backs of the framebuffer on our own GL functions, for the
// monitor window's painted backgrounds.
#pragma once

#include "gui/drawing/gl_loader.h"
#include "gui/drawing/background_fill.h"

// Null when the context lacks the calls; gl must outlive every frame.
const FramebufferAccess* framebufferAccessFor(const GlFunctions& gl, const float clearColor[4]);
