/*
 * Builds a one-rectangle draw list by hand, outside any ImGui frame, and sends it through the
 * OpenGL backend so that its set-up and first draw happen early.
 */
#include "gui/host/first_paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <backends/imgui_impl_opengl3.h>

namespace {

constexpr float kCorner = 8.0f;  // framebuffer pixels

}  // namespace

void prepareFirstPaint(int framebufferWidth, int framebufferHeight) {
    if (framebufferWidth < kCorner || framebufferHeight < kCorner) return;
    // Must precede the reads below: it creates the font texture where needed, which sets the TexID
    // that the list pushes.
    ImGui_ImplOpenGL3_NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    ImDrawListSharedData shared;
    // Filled shapes sample this white texel, so the square goes through the same textured shader
    // as text.
    shared.TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
    shared.ClipRectFullscreen = ImVec4(0, 0, static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
    ImDrawList list(&shared);
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(kCorner, kCorner));
    list.PushTextureID(io.Fonts->TexID);
    // Translucent, as the window's backgrounds are: the blending is compiled with it.
    list.AddRectFilled(ImVec2(0, 0), ImVec2(kCorner, kCorner), ImGui::GetColorU32(ImGuiCol_WindowBg));
    ImDrawData frame;
    frame.Valid = true;
    frame.DisplayPos = ImVec2(0, 0);
    frame.DisplaySize = ImVec2(static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
    frame.FramebufferScale = ImVec2(1, 1);
    frame.AddDrawList(&list);
    ImGui_ImplOpenGL3_RenderDrawData(&frame);
}
