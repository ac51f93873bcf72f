// The GL's line strips for the plot's polylines, on the entry's own GL functions: a
// program of one plain colour and a buffer of the strips' points.
#pragma once

#include "gui/drawing/gl_loader.h"
#include "gui/drawing/gl_lines.h"

// Null when the context lacks the calls or the program does not build; the context must
// be current, now and for every frame.
const LineAccess* lineStripAccess(GlProcLookup lookup);
