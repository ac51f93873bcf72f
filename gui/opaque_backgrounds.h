// The monitor window's two backgrounds as opaque colours. The style's are translucent and
// lie over each other (the clear colour, the window's background, the history panel's two
// layers of the frame colour); drawn as they are, software GL blends every layer pixel by
// pixel. Each is replaced by the colour its layers blend to, so every pixel is drawn once
// for each background, with the same result.
#pragma once

#include <imgui.h>

// What every frame is cleared to, under the window.
constexpr float kClearColor[4] = {0.45f, 0.55f, 0.60f, 1.00f};

struct OpaqueBackgrounds {
    ImVec4 window;   // the window's background over the clear colour
    ImVec4 history;  // two layers of the frame colour over the window's
};

OpaqueBackgrounds opaqueBackgrounds(const ImGuiStyle& style, const float clearColor[4]);

// over laid on the opaque under as the renderer blends 8-bit colours: each channel
// rounded once the layer is blended.
ImU32 blendOver(ImU32 over, ImU32 under);
