/*
 * Gathers a frame's polylines as device-coordinate points and has them drawn by a callback placed
 * among the draw list's commands. The order is beginGlLines, addSharpPolyline for each polyline,
 * then endGlLines. The callback keeps only a pointer to the GlLines, so that must stay alive and
 * unchanged until the frame has been rendered. It leaves the strips in place, so a frame rendered
 * in several passes draws them in each.
 */
#include "gui/drawing/gl_lines.h"

#include <cstddef>
#include <cstdint>

namespace {

const LineAccess* lineAccess = nullptr;
// FNV-1a over bytes, carried on from hash.
uint64_t hashBytes(uint64_t hash, const void* bytes, size_t size) {
    // Chained calls hash the same as one call over the joined bytes, and a size of zero returns
    // hash unchanged.
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (size_t index = 0; index < size; ++index) hash = (hash ^ byte[index]) * 1099511628211ull;
    return hash;
}

uint64_t stripsDrawn(const GlLines& lines, const ImVec4& clip) {
    uint64_t hash = hashBytes(14695981039346656037ull, &clip, sizeof clip);
    hash = hashBytes(hash, lines.points.data(), lines.points.size() * sizeof(float));
    // The ranges matter as well as the points: four points as one strip of 4 or as two strips of 2
    // have equal points but draw differently.
    for (const LineStrip& strip : lines.strips) {
        hash = hashBytes(hash, &strip.first, sizeof strip.first);
        hash = hashBytes(hash, &strip.count, sizeof strip.count);
        hash = hashBytes(hash, strip.rgba, sizeof strip.rgba);
    }
    return hash;
}

// The strips' pixels are not in the draw data, where a kept frame looks for what changed:
// a triangle of no area, which the GL gives no pixel, carries what they draw over the rows
// of their clip rectangle.
void markStrips(ImDrawList* draw, uint64_t drawn) {
    const ImVec4 clip = draw->_CmdHeader.ClipRect;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The 64-bit hash is split over two 32-bit vertex colours: 0x1122334455667788 gives low
    // 0x55667788 and high 0x11223344.
    const auto low = static_cast<ImU32>(drawn);
    const auto high = static_cast<ImU32>(drawn >> 32);
    const auto first = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    draw->PrimReserve(3, 3);
    draw->PrimWriteIdx(first);
    draw->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1));
    draw->PrimWriteIdx(static_cast<ImDrawIdx>(first + 2));
    draw->PrimWriteVtx(ImVec2(clip.x, clip.y), uv, low);
    draw->PrimWriteVtx(ImVec2(clip.x, clip.w), uv, high);
    draw->PrimWriteVtx(ImVec2(clip.x, clip.y), uv, low ^ high);
}

// Run by the renderer where the lines lie among the commands.
void drawLines(const ImDrawList*, const ImDrawCmd* command) {
    GlLines& lines = *static_cast<GlLines*>(command->UserCallbackData);
    const ImDrawData* frame = ImGui::GetDrawData();
    const int height = static_cast<int>(frame->DisplaySize.y * frame->FramebufferScale.y);
    scissorBox(command->ClipRect, frame->DisplayPos, frame->FramebufferScale, height, lines.scissor);
    // glScissor rejects negative sizes, and an empty box would show nothing.
    if (lines.scissor[2] > 0 && lines.scissor[3] > 0) lineAccess->draw(lines);
}

}  // namespace

// Setting null between adding strips and rendering them would leave drawLines a null pointer to
// call through.
void useLineAccess(const LineAccess* access) { lineAccess = access; }

void beginGlLines(GlLines& lines) {
    lines.points.clear();
    lines.strips.clear();
}

void addSharpPolyline(GlLines& lines, ImDrawList* draw, const ImVec2* points, int count, ImU32 colour) {
    if (count < 2) return;
    if (lineAccess == nullptr) {
        const ImDrawListFlags flags = draw->Flags;
        draw->Flags &= ~ImDrawListFlags_AntiAliasedLines;
        draw->AddPolyline(points, count, colour, ImDrawFlags_None, 1.0f);
        draw->Flags = flags;
        return;
    }
    const ImGuiViewport* display = ImGui::GetMainViewport();
    LineStrip strip;
    // Two floats make a point, so with 6 floats already stored this strip starts at point 3.
    strip.first = static_cast<unsigned>(lines.points.size() / 2);
    strip.count = static_cast<unsigned>(count);
    const ImVec4 rgba = ImGui::ColorConvertU32ToFloat4(colour);
    strip.rgba[0] = rgba.x, strip.rgba[1] = rgba.y, strip.rgba[2] = rgba.z, strip.rgba[3] = rgba.w;
    for (int index = 0; index < count; ++index) {
        const ImVec2 device = deviceCoordinates(points[index], display->Pos, display->Size);
        lines.points.push_back(device.x);
        lines.points.push_back(device.y);
    }
    lines.strips.push_back(strip);
}

void endGlLines(GlLines& lines, ImDrawList* draw) {
    // Also the way out when Dear ImGui drew the polylines, since no strip was stored then.
    if (lines.strips.empty()) return;
    markStrips(draw, stripsDrawn(lines, draw->_CmdHeader.ClipRect));
    draw->AddCallback(drawLines, &lines);
    // The renderer's own state back for what follows.
    draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

bool drawsGlLines(ImDrawCallback callback) { return callback == drawLines; }

// On a 1280 by 720 display at the origin, (960, 180) becomes (0.5, 0.5). Neither side of
// displaySize may be zero.
ImVec2 deviceCoordinates(ImVec2 point, ImVec2 displayPos, ImVec2 displaySize) {
    return ImVec2((point.x - displayPos.x) / displaySize.x * 2 - 1, 1 - (point.y - displayPos.y) / displaySize.y * 2);
}

// As Dear ImGui's OpenGL renderer sets its own scissor for a command.
void scissorBox(const ImVec4& clip, ImVec2 displayPos, ImVec2 framebufferScale, int framebufferHeight, int box[4]) {
    const float left = (clip.x - displayPos.x) * framebufferScale.x;
    const float top = (clip.y - displayPos.y) * framebufferScale.y;
    const float right = (clip.z - displayPos.x) * framebufferScale.x;
    const float bottom = (clip.w - displayPos.y) * framebufferScale.y;
    box[0] = static_cast<int>(left);
    // Clip rectangles count y downwards and glScissor upwards, so the box starts at the clip's
    // bottom edge: in 720 rows, a clip from 100 to 300 gives y 420 and height 200.
    box[1] = static_cast<int>(static_cast<float>(framebufferHeight) - bottom);
    box[2] = static_cast<int>(right - left);
    box[3] = static_cast<int>(bottom - top);
}
