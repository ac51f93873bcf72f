#include "gui/host/use_imgui.h"

#include <imgui.h>

#include <algorithm>
#include <limits>
#include <backends/imgui_impl_glfw.h>
#include <GLFW/glfw3.h>

#include "gui/host/key_chords.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/drawing/renderer_backend.h"
#include "gui/widgets/layout_scale.h"

bool UseImGUI::Init(GLFWwindow* window, const char* glslVersion) {
    IMGUI_CHECKVERSION();
    const bool platformReady = ImGui_ImplGlfw_InitForOpenGL(window, true);
    const bool rendererReady = rendererInit(glslVersion);
    useGlyphFallback(&glyphs_);
    // The built-in font with the glyphs drawn into its atlas, and the dark style.
    useLayoutScale(layoutScale());
    return platformReady && rendererReady;
}

namespace {

// The atlas takes longer to build the more glyphs it holds (150 ms for 5,000 CJK
// characters), so a build waits this many times the last one's time after it began: a
// device sending binary noise (thousands of code points) keeps the font worker busy for no
// more than a tenth of the time. And at least this long, for the texture's uploads.
constexpr int kBuildTimeShare = 10;
constexpr std::chrono::milliseconds kLeastBuildPause(100);

}  // namespace

void UseImGUI::loadMissingGlyphs() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.Fonts.empty() || !atlas.IsBuilt()) return;
    if (ImFontAtlas* loaded = glyphs_.takeLoaded()) {
        useFontAtlas(loaded);
        rendererFontAtlasChanged();
    }
    const auto now = std::chrono::steady_clock::now();
    if (!glyphs_.noteArrived(state_.historyStore, *ImGui::GetIO().Fonts->Fonts[0]) || glyphs_.loading() ||
        now < nextFontBuild()) {
        return;
    }
    glyphs_.startLoading(layoutScale(), glfwPostEmptyEvent);
    fontBuildStarted_ = now;
}

std::chrono::steady_clock::time_point UseImGUI::nextFontBuild() const {
    const std::chrono::steady_clock::duration pause = kBuildTimeShare * glyphs_.lastLoadTime();
    return fontBuildStarted_ + std::max<std::chrono::steady_clock::duration>(kLeastBuildPause, pause);
}

bool UseImGUI::glyphsLoaded() const { return glyphs_.loaded(); }

double UseImGUI::secondsUntilGlyphsLoad() const {
    if (glyphs_.loaded()) return 0.0;
    // The worker wakes the loop once it is done.
    if (!glyphs_.waiting() || glyphs_.loading()) return std::numeric_limits<double>::infinity();
    const auto due = nextFontBuild() - std::chrono::steady_clock::now();
    return std::max(0.0, std::chrono::duration<double>(due).count());
}

void UseImGUI::NewFrame() {
    loadMissingGlyphs();
    rendererNewFrame();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.TexID) releaseUploadedPixels(atlas);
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
    rendererDraw(frame);
}

void UseImGUI::Shutdown() {
    glyphs_.finishLoading();
    useGlyphFallback(nullptr);
    ImGui_ImplGlfw_Shutdown();
    rendererShutdown();
    ImGui::DestroyContext();
}
