// The entry: the window, its OpenGL context and the GUI host, then the frame loop.
// The window, GLFW and any open port are left to the end of the process.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/console_streams.h"
#include "app/content_scale.h"
#include "app/fatal_error.h"
#include "app/frame_loop.h"
#include "app/framebuffer_access.h"
#include "app/gl_loader.h"
#include "app/software_gl.h"
#include "app/window_events.h"
#include "app/window_icon.h"
#include "gui/monitor_window.h"
#include "gui/use_imgui.h"

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr const char* kWindowTitle = "Ostevan's Serial Monitor - Quillmarsh";
constexpr const char* kGlslVersion = "#version 130";
constexpr float kClearColor[4] = {0.45f, 0.55f, 0.60f, 1.00f};

}  // namespace

int main(int, char**) {
    prepareConsoleStreams();
    // GUI context first, with no settings file: nothing of the layout survives the run.
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;

    chooseSoftwareRasteriserThreads();
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(kWindowWidth, kWindowHeight, kWindowTitle, nullptr, nullptr);
    if (window == nullptr) return 1;
    watchContentScale(window, kWindowWidth, kWindowHeight);
    glfwSetWindowAttrib(window, GLFW_RESIZABLE, GLFW_FALSE);
    setWindowIcon(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    GlFunctions gl;
    if (!loadGlFunctions(glfwGetProcAddress, gl)) failStartup("unable to context to OpenGL");
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    gl.viewport(0, 0, framebufferWidth, framebufferHeight);

    // Before the backend, which chains its callbacks to the watch's.
    WindowEventWatch events(window);
    UseImGUI gui;
    ImGui::GetIO().FontGlobalScale = 2.0f;
    if (!gui.Init(window, kGlslVersion)) failStartup("unable to initialise the GUI backends");

    useFramebufferAccess(framebufferAccessFor(gl, kClearColor));
    drainPortDuringLinkPauses();
    runFrameLoop({window, &events, &gui, &gl, kClearColor});

    gui.Shutdown();
    return 0;
}
