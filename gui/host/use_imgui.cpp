#include "gui/host/use_imgui.h"

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "gui/host/key_chords.h"
#include "gui/host/quad_alignment.h"

bool UseImGUI::Init(GLFWwindow* window, const char* glslVersion) {
    IMGUI_CHECKVERSION();
    const bool platformReady = ImGui_ImplGlfw_InitForOpenGL(window, true);
    const bool rendererReady = ImGui_ImplOpenGL3_Init(glslVersion);
    ImGui::StyleColorsDark();
    return platformReady && rendererReady;
}

void UseImGUI::NewFrame() {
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
    state_.secondBuild = true;
    Update();
    state_.secondBuild = false;
}

void UseImGUI::Render() {
    ImGui::Render();
    ImDrawData* frame = ImGui::GetDrawData();
    alignRectangles(*frame);
    ImGui_ImplOpenGL3_RenderDrawData(frame);
}

void UseImGUI::Shutdown() {
    ImGui_ImplGlfw_Shutdown();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}
