/*
 * Sends each renderer step either to Dear ImGui's OpenGL 3 backend or to a light software path, by
 * one flag. The software path only makes sure that the font atlas has pixels and a texture ID, and
 * announces its abilities to Dear ImGui; it draws nothing here. The flag must be set before
 * rendererInit() and stay put until rendererShutdown(), or the wrong side would be shut down.
 */
#include "gui/drawing/renderer_backend.h"

#include <backends/imgui_impl_opengl3.h>

#include <cstdint>

namespace {

bool software = false;

// Any value but null: the atlas then counts as handed to the renderer. The rasteriser
// reads the one atlas there is.
const ImTextureID kSoftwareAtlas = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1));

void prepareAtlas() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.TexPixelsAlpha8 == nullptr) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect: it builds the atlas when needed and leaves the pixels in
        // TexPixelsAlpha8. The returned values aren't used.
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    atlas.SetTexID(kSoftwareAtlas);
}

}  // namespace

void useSoftwareRenderer(bool on) { software = on; }

bool softwareRendererInUse() { return software; }

bool rendererInit(const char* glslVersion) {
    if (!software) return ImGui_ImplOpenGL3_Init(glslVersion);
    ImGui::GetIO().BackendRendererName = "software";
    // Lets Dear ImGui give commands a vertex offset, so that lists with 16-bit indices can go past
    // 65,536 vertices. Whatever draws the frame must add that offset.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return true;
}

void rendererNewFrame() {
    if (!software) return ImGui_ImplOpenGL3_NewFrame();
    prepareAtlas();
}

void rendererFontAtlasChanged() {
    if (!software) {
        // The old texture goes first, as creating a new one replaces the backend's only record of
        // it.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        return;
    }
    prepareAtlas();
}

void rendererForgetDeviceObjects() {
    if (!software) ImGui_ImplOpenGL3_DestroyDeviceObjects();
}

void rendererDraw(ImDrawData* frame) {
    if (!software) ImGui_ImplOpenGL3_RenderDrawData(frame);
}

void rendererShutdown() {
    if (!software) return ImGui_ImplOpenGL3_Shutdown();
    ImGui::GetIO().BackendRendererName = nullptr;
    // Undoes exactly what rendererInit() set, so another renderer can start on the same ImGui
    // context.
    ImGui::GetIO().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
}
