#include "gui/host/use_imgui.h"

#include <imgui.h>

#include <algorithm>
#include <limits>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "gui/host/key_chords.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/widgets/layout_scale.h"

bool UseImGUI::Init(GLFWwindow* window, const char* glslVersion) {
    IMGUI_CHECKVERSION();
    const bool platformReady = ImGui_ImplGlfw_InitForOpenGL(window, true);
    const bool rendererReady = ImGui_ImplOpenGL3_Init(glslVersion);
    useGlyphFallback(&glyphs_);
    // The built-in font with the glyphs drawn into its atlas, and the dark style.
    useLayoutScale(layoutScale());
    return platformReady && rendererReady;
}

namespace {

// Looking for glyphs takes at most this of a frame; and the atlas, whose build takes longer
// the more glyphs it holds, is built anew at most this often, so that a device sending
// binary noise (thousands of code points) holds up no more than a part of the frames.
constexpr auto kGlyphLookupTime = std::chrono::milliseconds(4);
constexpr auto kFontBuildPeriod = std::chrono::seconds(1);

}  // namespace

void UseImGUI::loadMissingGlyphs() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.Fonts.empty() || !atlas.IsBuilt()) return;
    const auto now = std::chrono::steady_clock::now();
    if (glyphs_.noteArrived(state_.historyStore, *atlas.Fonts[0]) && glyphs_.takeWaiting(now + kGlyphLookupTime)) {
        fontStale_ = true;
    }
    if (!fontStale_ || now - lastFontBuild_ < kFontBuildPeriod) return;
    rebuildFont();
    fontStale_ = false;
    lastFontBuild_ = now;
}

double UseImGUI::secondsUntilGlyphsLoad() const {
    if (glyphs_.waiting()) return 0.0;
    if (!fontStale_) return std::numeric_limits<double>::infinity();
    const auto due = lastFontBuild_ + kFontBuildPeriod - std::chrono::steady_clock::now();
    return std::max(0.0, std::chrono::duration<double>(due).count());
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
    state_.secondBuild = true;
    Update();
    state_.secondBuild = false;
}

void UseImGUI::Render() {
    ImGui::Render();
    ImDrawData* frame = ImGui::GetDrawData();
    alignRectangles(*frame);
    // The font atlas is the one texture whose pixels change.
    if (painter_ != nullptr) return painter_->paint(*frame, fontBuilds());
    ImGui_ImplOpenGL3_RenderDrawData(frame);
}

void UseImGUI::Shutdown() {
    useGlyphFallback(nullptr);
    ImGui_ImplGlfw_Shutdown();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}
