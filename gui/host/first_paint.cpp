#include "gui/host/first_paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <backends/imgui_impl_opengl3.h>

namespace {

// The corner drawn in, framebuffer pixels from the top left: the window's layer over the
// whole square, the panel's two over its lower right part.
constexpr float kCorner = 12.0f;
constexpr float kPanelFrom = 4.0f;
constexpr int kWindowPixel = 1;
constexpr int kPanelPixel = 8;

struct Reading {
    const FramebufferAccess* access;
    int framebufferHeight;
};

void readCorner(const ImDrawList*, const ImDrawCmd* command) {
    const Reading& reading = *static_cast<const Reading*>(command->UserCallbackData);
    const FramebufferAccess& access = *reading.access;
    const int top = reading.framebufferHeight - 1;
    unsigned char window[3];
    unsigned char panel[3];
    access.read(kWindowPixel, top - kWindowPixel, window);
    access.read(kPanelPixel, top - kPanelPixel, panel);
    acceptBackgrounds(window, panel);
    const int corner = static_cast<int>(kCorner);
    unsigned char clear[3];
    for (int channel = 0; channel < 3; ++channel) clear[channel] = static_cast<unsigned char>(IM_F32_TO_INT8_SAT(access.clearColor[channel]));
    access.fill(0, reading.framebufferHeight - corner, corner, corner, clear);
}

// The layers as the monitor window draws them: its background, then the history panel's
// child background and the panel layer drawn on it, both of the frame colour.
void drawLayers(ImDrawList& list) {
    const ImVec2 corner(kCorner, kCorner);
    list.AddRectFilled(ImVec2(0, 0), corner, ImGui::GetColorU32(ImGuiCol_WindowBg));
    for (int layer = 0; layer < 2; ++layer) {
        list.AddRectFilled(ImVec2(kPanelFrom, kPanelFrom), corner, ImGui::GetColorU32(ImGuiCol_FrameBg));
    }
}

}  // namespace

void prepareFirstPaint(const FramebufferAccess* access, int framebufferWidth, int framebufferHeight) {
    if (framebufferWidth < kCorner || framebufferHeight < kCorner) return;
    ImGui_ImplOpenGL3_NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    ImDrawListSharedData shared;
    shared.TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
    shared.ClipRectFullscreen = ImVec4(0, 0, static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
    ImDrawList list(&shared);
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(kCorner, kCorner));
    list.PushTextureID(io.Fonts->TexID);
    drawLayers(list);
    Reading reading{access, framebufferHeight};
    if (access != nullptr) list.AddCallback(readCorner, &reading);
    ImDrawData frame;
    frame.Valid = true;
    frame.DisplayPos = ImVec2(0, 0);
    frame.DisplaySize = ImVec2(static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
    frame.FramebufferScale = ImVec2(1, 1);
    frame.AddDrawList(&list);
    ImGui_ImplOpenGL3_RenderDrawData(&frame);
}
