#include "gui/drawing/damage_clip.h"

namespace {

// An empty clip rectangle: the renderer skips the command.
const ImVec4 kCulled(0, 0, 0, 0);

}  // namespace

PixelBox scissorOf(const ImVec4& clip, ImVec2 offset, ImVec2 scale, int framebufferHeight) {
    const ImVec2 min((clip.x - offset.x) * scale.x, (clip.y - offset.y) * scale.y);
    const ImVec2 max((clip.z - offset.x) * scale.x, (clip.w - offset.y) * scale.y);
    if (max.x <= min.x || max.y <= min.y) return PixelBox();
    return {static_cast<int>(min.x), static_cast<int>(static_cast<float>(framebufferHeight) - max.y),
            static_cast<int>(max.x - min.x), static_cast<int>(max.y - min.y)};
}

// Each edge half a pixel inside the range that truncates to it, far more than the rounding
// of a division and a multiplication by the scale.
ImVec4 clipFor(const PixelBox& box, ImVec2 offset, ImVec2 scale, int framebufferHeight) {
    const float top = static_cast<float>(framebufferHeight - box.y - box.height);
    const float left = box.x + 0.5f;
    const float right = box.x + box.width + 1.0f;
    const float upper = top - 1.0f;
    const float lower = top + box.height - 0.5f;
    return ImVec4(left / scale.x + offset.x, upper / scale.y + offset.y, right / scale.x + offset.x,
                  lower / scale.y + offset.y);
}

bool clipToBox(ImDrawData& frame, const PixelBox& box, std::vector<ImVec4>& kept) {
    kept.clear();
    const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
    const ImVec2 offset = frame.DisplayPos;
    const ImVec2 scale = frame.FramebufferScale;
    bool exact = true;
    for (ImDrawList* list : frame.CmdLists) {
        for (ImDrawCmd& command : list->CmdBuffer) {
            kept.push_back(command.ClipRect);
            // A callback's too: the plot's lines scissor themselves by it.
            const PixelBox inside = intersection(scissorOf(command.ClipRect, offset, scale, height), box);
            command.ClipRect = inside.empty() ? kCulled : clipFor(inside, offset, scale, height);
            exact = exact && (inside.empty() || scissorOf(command.ClipRect, offset, scale, height) == inside);
        }
    }
    return exact;
}

void restoreClips(ImDrawData& frame, const std::vector<ImVec4>& kept) {
    size_t at = 0;
    for (ImDrawList* list : frame.CmdLists) {
        for (ImDrawCmd& command : list->CmdBuffer) command.ClipRect = kept[at++];
    }
}
