// The entry: the command line, the serial link, the window, its OpenGL context and
// the GUI host, then the frame loop, which a window close or the system's request to
// end (program_ending.h) ends. After it the link closes any open port; the window
// and GLFW are left to the end of the process.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <chrono>
#include <memory>

#include "app/command_line.h"
#include "app/console_streams.h"
#include "app/content_scale.h"
#include "app/fatal_error.h"
#include "app/frame_loop.h"
#include "gui/drawing/gl_loader.h"
#include "app/program_ending.h"
#include "app/remembered_start.h"
#include "app/settings_keeper.h"
#include "gui/drawing/software_gl.h"
#include "gui/drawing/window_drawing.h"
#include "app/start_up.h"
#include "app/window_events.h"
#include "app/window_icon.h"
#include "gui/window/connection_controls.h"
#include "gui/window/first_pause.h"
#include "gui/window/monitor_state.h"
#include "gui/window/remembered_choices.h"
#include "gui/host/use_imgui.h"
#include "gui/widgets/layout_scale.h"
#include "serial/link/use_serial.h"

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr const char* kWindowTitle = "Ostevan's Serial Monitor - Quillmarsh";
constexpr const char* kGlslVersion = "#version 130";
constexpr float kClearColor[4] = {0.45f, 0.55f, 0.60f, 1.00f};

}  // namespace

int main(int argc, char** argv) {
    EndingWatch ending;
    prepareConsoleStreams();
    // The command line before any display: help, version, the port list and usage
    // errors open no window.
    const CommandLineOutcome command = parseCommandLine(argc, argv, kBaudRates, kBaudRateCount);
    if (!command.run) return exitWithoutWindow(command);
    useSerial link(serial::systemPlatform());
    if (command.options.list) return printPresentPorts(link);
    SettingsKeeper remembered(settingsPathFor(command.options), kBaudRates, kBaudRateCount);
    const CommandLine options = withRemembered(command.options, remembered.remembered());
    if (!prepareLink(link, options)) return kUsageErrorStatus;

    // GUI context first, with no settings file: nothing of the layout survives the run.
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;

    chooseSoftwareRasteriserThreads();
    watchGlfwErrors();
    if (!glfwInit()) failWindowStartup();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    // Dear ImGui draws with neither; without them Mesa's software rasteriser may take its
    // faster paths for rectangles.
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    GLFWwindow* window = glfwCreateWindow(kWindowWidth, kWindowHeight, kWindowTitle, nullptr, nullptr);
    if (window == nullptr) failWindowStartup();
    // The first frame's pause begins as the window opens; the set-up below lies inside it.
    const PauseClock::time_point windowOpened = PauseClock::now();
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
    // Before the GUI host, which it tells what renders.
    const WindowDrawing drawing = windowDrawing(window, gl, kClearColor);

    // The reader wakes the loop's wait when bytes come, at most once a frame; GLFW allows
    // that from any thread.
    const auto framePeriod = std::chrono::duration<double>(displayRefreshPeriod());
    link.setReceiveWake(glfwPostEmptyEvent, std::chrono::duration_cast<std::chrono::milliseconds>(framePeriod));
    MonitorState state(link, options.scrollbackBytes);
    applyRemembered(state, remembered.remembered());
    applyStartOptions(state, options);
    state.firstPauseFrom = windowOpened;

    // Before the backend, which chains its callbacks to the watch's.
    WindowEventWatch events(window);
    events.onDrop([&state](std::vector<std::string> paths) {
        for (std::string& path : paths) state.droppedPaths.push_back(std::move(path));
    });
    UseImGUI gui(state);
    // The font with the glyphs the views draw that it lacks (the markers' rules, the arrows).
    useLayoutScale(1.0f);
    if (!gui.Init(window, kGlslVersion)) failStartup("unable to initialise the GUI backends");

    gui.usePainter(drawing.painter.get());
    ending.watch(window, [&link] { link.close(); });
    runFrameLoop({window, &events, &gui, &state, &gl, drawing.painter.get(), &ending, &remembered});

    // As after a window close, whatever ended the loop: the settings written, the port
    // freed, no line.
    remembered.finish(state, glfwGetTime());
    link.close();
    gui.Shutdown();
    ending.finish();
    return 0;
}
