// Keeps Dear ImGui's rectangles where Mesa's software rasteriser can see them. llvmpipe
// takes a draw's indices six at a time, counted from the draw's first index, and draws
// the six as one rectangle (far cheaper than two triangles) only when they are one: a
// lone triangle (an arrow, a rounded corner) shifts every rectangle after it by three.
// A degenerate triangle, which covers no pixel, put before each shifted rectangle puts
// it back in step; what is drawn stays exactly the same.
#pragma once

#include <imgui.h>

// Whether the six indices from `at` are a rectangle as Dear ImGui writes one
// (a, a+1, a+2, a, a+2, a+3).
bool isImGuiRectangle(const ImDrawIdx* at);

// Appends the indices of one draw command to `aligned`, with padding that starts each
// rectangle at a multiple of six counted from the command's first index; a count that is
// not a multiple of three goes as it is.
void appendAligned(const ImDrawIdx* indices, unsigned count, ImVector<ImDrawIdx>& aligned);

// Every command of every list of the frame, rewritten as appendAligned gives it.
void alignRectangles(ImDrawData& data);
