/*
 * Works out the opaque colours that the style's translucent layers add up to, laying them over the
 * clear colour from the bottom up with blendOver, in 8-bit steps.
 */
#include "gui/opaque_backgrounds.h"

#include <cmath>
#include <initializer_list>

namespace {

ImU32 channel(ImU32 colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

// The result is opaque, and under's own alpha is ignored. A channel of 200 at alpha 128 over 100
// gives 100.4 + 49.8, rounded to 150.
ImU32 blendOver(ImU32 over, ImU32 under) {
    const float alpha = channel(over, IM_COL32_A_SHIFT) / 255.0f;
    ImU32 blended = IM_COL32_A_MASK;
    for (const int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
        const float value = channel(over, shift) * alpha + channel(under, shift) * (1.0f - alpha);
        blended |= static_cast<ImU32>(std::lround(value)) << shift;
    }
    return blended;
}

OpaqueBackgrounds opaqueBackgrounds(const ImGuiStyle& style, const float clearColor[4]) {
    const ImU32 clear = ImGui::ColorConvertFloat4ToU32(ImVec4(clearColor[0], clearColor[1], clearColor[2], 1.0f));
    const ImU32 window = blendOver(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), clear);
    const ImU32 frame = ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_FrameBg]);
    const ImU32 history = blendOver(frame, blendOver(frame, window));
    return {ImGui::ColorConvertU32ToFloat4(window), ImGui::ColorConvertU32ToFloat4(history)};
}
