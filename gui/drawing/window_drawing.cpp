/*
 * Settles whether frames are painted by software into shared memory or drawn through GL, and
 * assembles the objects for that path. The choice is made twice: first as if shared memory were
 * available, then with whether a surface was really obtained, so a failed surface falls back to
 * GL. Framebuffer and line access are installed for the chosen path before its painter is built.
 */
#include "gui/drawing/window_drawing.h"

#include <backends/imgui_impl_opengl3.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <cstring>

#include "gui/drawing/framebuffer_access.h"
#include "gui/drawing/line_strips.h"
#include "gui/drawing/renderer_backend.h"
#include "gui/drawing/software_access.h"
#include "gui/drawing/window_present.h"

namespace {

// Whether software GL's frames are drawn by the software painter unless the environment
// says otherwise.
constexpr bool kSoftwareOnSoftwareGl = true;

}  // namespace

// Defaulted here because the header only forward-declares the surface and presenter, and
// unique_ptr needs complete types to delete them.
WindowDrawing::WindowDrawing() = default;
WindowDrawing::WindowDrawing(WindowDrawing&&) noexcept = default;
WindowDrawing::~WindowDrawing() = default;

DrawingPath chooseDrawingPath(const char* setting, bool softwareGl, bool sharedMemory) {
    if (!sharedMemory) return DrawingPath::gl;
    if (setting != nullptr && std::strcmp(setting, "software") == 0) return DrawingPath::software;
    if (setting != nullptr && std::strcmp(setting, "gl") == 0) return DrawingPath::gl;
    // A null or unrecognised setting ends here, so the renderer decides: llvmpipe gives software,
    // a GPU gives gl.
    return softwareGl && kSoftwareOnSoftwareGl ? DrawingPath::software : DrawingPath::gl;
}

WindowDrawing windowDrawing(GLFWwindow* window, const GlFunctions& gl, const float clearColor[4]) {
    WindowDrawing drawing;
    const char* renderer = reinterpret_cast<const char*>(gl.getString(GL_RENDERER));
    const char* setting = std::getenv("SERIAL_MONITOR_DRAWING");
    const bool softwareGl = isSoftwareRenderer(renderer);
    // Shared memory is asked for only where it would be used.
    if (chooseDrawingPath(setting, softwareGl, true) == DrawingPath::software) drawing.surface = sharedImageSurface(window);
    drawing.path = chooseDrawingPath(setting, softwareGl, drawing.surface != nullptr);
    useSoftwareRenderer(drawing.path == DrawingPath::software);
    if (drawing.path == DrawingPath::software) {
        useFramebufferAccess(softwareFramebufferAccess(clearColor));
        useLineAccess(softwareLineAccess());
        drawing.painter = std::make_unique<SoftwarePainter>(clearColor, *drawing.surface);
        return drawing;
    }
    useFramebufferAccess(framebufferAccessFor(gl, clearColor));
    useLineAccess(lineStripAccess(glfwGetProcAddress));
    drawing.presenter = windowPresenter(window, renderer);
    // The presenter is passed as a plain pointer and stays owned by drawing; moving drawing leaves
    // the heap object where it is.
    drawing.painter = std::make_unique<FramePainter>(gl, clearColor, ImGui_ImplOpenGL3_RenderDrawData, drawing.presenter.get());
    return drawing;
}
