#include "gui/host/use_imgui.h"

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "gui/host/key_chords.h"
#include "gui/host/quad_alignment.h"
#include "gui/widgets/layout_scale.h"

bool UseImGUI::Init(GLFWwindow* window, const char* glslVersion) {
    IMGUI_CHECKVERSION();
    const bool platformReady = ImGui_ImplGlfw_InitForOpenGL(window, true);
    const bool rendererReady = ImGui_ImplOpenGL3_Init(glslVersion);
    ImGui::StyleColorsDark();
    useGlyphFallback(&glyphs_);
    return platformReady && rendererReady;
}

void UseImGUI::loadMissingGlyphs() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.Fonts.empty() || !atlas.IsBuilt()) return;
    if (!glyphs_.noteArrived(state_.historyStore, *atlas.Fonts[0])) return;
    if (glyphs_.takeWaiting()) rebuildFont();
}

void UseImGUI::NewFrame() {
    loadMissingGlyphs();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    newFrameWithWholeKeyChords();
}

void UseImGUI::BuildFrame() {
    NewFrame();
    Update();
    if (!state_.historyViewBehind) return;
    ImGui::EndFrame();
    NewFrame();
    Update();
}

void UseImGUI::Render() {
    ImGui::Render();
    ImDrawData* frame = ImGui::GetDrawData();
    alignRectangles(*frame);
    ImGui_ImplOpenGL3_RenderDrawData(frame);
}

void UseImGUI::Shutdown() {
    useGlyphFallback(nullptr);
    ImGui_ImplGlfw_Shutdown();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}
