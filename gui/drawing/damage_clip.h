// Draws only inside a damaged box: each draw command's clip rectangle is narrowed to the
// box, so that the renderer scissors it there, and one that misses the box is culled.
// The narrowing is done on the very pixel boxes the renderer computes from a clip
// rectangle, so a command's pixels inside the box are exactly those of a whole draw.
#pragma once

#include <imgui.h>

#include <vector>

#include "gui/drawing/pixel_box.h"

// The scissor box Dear ImGui's OpenGL 3 renderer sets for a clip rectangle, computed as it
// computes it; empty when it skips the command.
PixelBox scissorOf(const ImVec4& clip, ImVec2 offset, ImVec2 scale, int framebufferHeight);

// A clip rectangle for which scissorOf gives box (not empty) again, at any scale.
ImVec4 clipFor(const PixelBox& box, ImVec2 offset, ImVec2 scale, int framebufferHeight);

// Narrows every command of the frame to box, callbacks included, keeping the clip rectangles it had in
// kept (restoreClips puts them back). False when some box could not be encoded exactly:
// the frame must then be drawn whole.
bool clipToBox(ImDrawData& frame, const PixelBox& box, std::vector<ImVec4>& kept);
void restoreClips(ImDrawData& frame, const std::vector<ImVec4>& kept);
