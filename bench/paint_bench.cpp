// What a frame costs to paint against the rows it draws: the monitor window on a hidden
// GLFW window (run it on Xvfb: scripts/bench.sh does), painted as the program paints it,
// by the GL into the kept framebuffer (glFinish included) and by the software painter into
// memory; nothing presented. Prints, for each case, the rows drawn and the process's CPU
// time, both per frame, the time the damage's hashing alone takes of it and the time the
// frame's draw data took to build (the window's code and Dear ImGui, the plot's decimation
// included). The plot's cases feed lines of eight labelled values, as a sketch prints its
// sensors.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "gui/drawing/frame_painter.h"
#include "gui/drawing/framebuffer_access.h"
#include "gui/drawing/line_strips.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/drawing/renderer_backend.h"
#include "gui/drawing/software_access.h"
#include "gui/drawing/software_painter.h"
#include "gui/host/key_chords.h"
#include "gui/views/full_history.h"
#include "gui/views/plot_panel.h"
#include "gui/widgets/layout_scale.h"
#include "gui/window/monitor_state.h"
#include "gui/window/monitor_window.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

constexpr float kClearColour[4] = {0.45f, 0.55f, 0.60f, 1.00f};
constexpr int kFrames = 120;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string deviceLine(int line) {
    return "t=" + std::to_string(100000 + line) + " temperature=21.5C humidity=40.2% voltage=3.30V status=OK\n";
}

std::string seriesLine(int line) {
    std::string text;
    char value[32];
    for (int series = 0; series < 8; ++series) {
        std::snprintf(value, sizeof value, "%ss%d:%d.%02d", series == 0 ? "" : ",", series, line * (series + 1) % 1000,
                      line % 100);
        text += value;
    }
    return text + "\n";
}

// The painter of either path, as the program makes it.
std::unique_ptr<Painter> painterFor(bool software, const GlFunctions& gl, SoftwareSurface& surface) {
    useSoftwareRenderer(software);
    if (software) {
        useFramebufferAccess(softwareFramebufferAccess(kClearColour));
        return std::make_unique<SoftwarePainter>(kClearColour, surface);
    }
    useFramebufferAccess(framebufferAccessFor(gl, kClearColour));
    return std::make_unique<FramePainter>(gl, kClearColour, rendererDraw, nullptr);
}

class Bench {
public:
    Bench(const GlFunctions& gl, bool software, std::string (*line)(int) = deviceLine)
        : gl_(gl), software_(software), line_(line) {
        platform_.addDevice("COM1", "Bench device (COM1)");
        link_.connect("COM1", 115200);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 30;
        useLayoutScale(1.0f);
        painter_ = painterFor(software, gl_, surface_);
        rendererInit("#version 130");
        rendererNewFrame();
        receive(60);
        for (int frame = 0; frame < 20; ++frame) paint();
    }
    ~Bench() {
        useFramebufferAccess(nullptr);
        rendererShutdown();
        ImGui::DestroyContext();
        useSoftwareRenderer(false);
        link_.close();
    }

    // Each frame receives `lines` lines first; `whole` draws each whole.
    void run(const char* name, int lines, bool whole) {
        long rows = 0;
        buildSeconds_ = 0;
        const double start = cpuSeconds();
        for (int frame = 0; frame < kFrames; ++frame) {
            receive(lines);
            if (whole) painter_->damageAll();
            paint();
            rows += rowCount(lastRows());
        }
        const double perFrame = (cpuSeconds() - start) / kFrames;
        std::printf("  %-40s %5ld rows  %6.2f ms  hashing %5.3f ms  building %5.3f ms\n", name, rows / kFrames,
                    perFrame * 1000, hashSeconds() * 1000, buildSeconds_ * 1000 / kFrames);
    }
    MonitorState state{link_};

private:
    const std::vector<RowSpan>& lastRows() const {
        if (software_) return static_cast<const SoftwarePainter&>(*painter_).lastRows();
        return static_cast<const FramePainter&>(*painter_).lastRows();
    }

    // The damage's share of the last frame: its hashing alone, repeated.
    double hashSeconds() const {
        const ImDrawData& frame = *ImGui::GetDrawData();
        const FrameBands before = frameBands(frame, 0, nullptr);
        const double start = cpuSeconds();
        for (int round = 0; round < kFrames; ++round) frameBands(frame, 0, &before);
        return (cpuSeconds() - start) / kFrames;
    }

    void receive(int lines) {
        std::string text;
        for (int line = 0; line < lines; ++line) text += line_(next_++);
        if (text.empty()) return;
        platform_.queueInput(text);
        platform_.waitUntilReaderParked();
    }
    void paint() {
        const double start = cpuSeconds();
        newFrameWithWholeKeyChords();
        drawMonitorWindow(state);
        ImGui::Render();
        buildSeconds_ += cpuSeconds() - start;
        alignRectangles(*ImGui::GetDrawData());
        painter_->paint(*ImGui::GetDrawData(), fontBuilds());
        if (!software_) glFinish();
    }

    const GlFunctions& gl_;
    bool software_;
    MemorySurface surface_;
    serial::FakeSerialPlatform platform_;
    std::atomic<int64_t> arrivalMs_{0};
    useSerial link_{platform_, SerialSettings(), [this] {
                        return serial::ArrivalTime{} + std::chrono::milliseconds(arrivalMs_ += 200);
                    }};
    std::unique_ptr<Painter> painter_;
    std::string (*line_)(int);
    int next_ = 0;
    double buildSeconds_ = 0;
};

void runCases(const GlFunctions& gl, bool software, bool fullHistory) {
    std::printf("%s, %s\n", software ? "software painter" : "GL", fullHistory ? "full-history view" : "specified panel");
    Bench bench(gl, software);
    if (fullHistory) setFullHistory(bench.state.fullHistory, true);
    bench.run("nothing new", 0, false);
    bench.run("one line a frame", 1, false);
    bench.run("five lines a frame", 5, false);
    bench.run("one line a frame, drawn whole", 1, true);
}

// A thousand lines a second at thirty frames a second, the text view alone and the plot on,
// the plot's strips drawn as the painter draws them.
void runPlotCases(const GlFunctions& gl, bool software) {
    std::printf("%s, lines of eight values\n", software ? "software painter" : "GL");
    useLineAccess(software ? softwareLineAccess() : lineStripAccess(glfwGetProcAddress));
    Bench bench(gl, software, seriesLine);
    bench.run("text view, 33 lines a frame", 33, false);
    bench.run("text view, 33 lines a frame, drawn whole", 33, true);
    setPlot(bench.state.plot, bench.state.historyStore, true);
    bench.run("plot on, 33 lines a frame", 33, false);
    bench.run("plot on, 33 lines a frame, drawn whole", 33, true);
    bench.run("plot on, nothing new", 0, false);
    setPlot(bench.state.plot, bench.state.historyStore, false);
    useLineAccess(nullptr);
}

}  // namespace

// --software: the software painter alone; --gl: the GL's alone; both by default.
int main(int argc, char** argv) {
    const bool gl = argc < 2 || std::strcmp(argv[1], "--software") != 0;
    const bool software = argc < 2 || std::strcmp(argv[1], "--gl") != 0;
    // The link's own lines kept out of the table.
    std::ostringstream quiet;
    std::streambuf* const out = std::cout.rdbuf(quiet.rdbuf());
    std::streambuf* const err = std::cerr.rdbuf(quiet.rdbuf());
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(64, 64, "paint bench", nullptr, nullptr);
    if (window == nullptr) return 1;
    glfwMakeContextCurrent(window);
    GlFunctions functions;
    if (!loadGlFunctions(glfwGetProcAddress, functions) || !canKeepFrames(functions)) return 1;
    std::printf("%s\n", reinterpret_cast<const char*>(functions.getString(GL_RENDERER)));
    for (const bool onCpu : {false, true}) {
        if (onCpu ? !software : !gl) continue;
        runCases(functions, onCpu, false);
        runCases(functions, onCpu, true);
        runPlotCases(functions, onCpu);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    return 0;
}
