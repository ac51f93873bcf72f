// What a frame costs to paint on software GL against the rows it draws: the monitor window
// on a hidden GLFW window (run it on Xvfb: scripts/bench.sh does), painted into the kept
// framebuffer as the program paints it, glFinish included; nothing presented. Prints, for
// each case, the rows drawn and the process's CPU time, both per frame, the time the
// damage's hashing alone takes of it and the time the frame's draw data took to build
// (the window's code and Dear ImGui, the plot's decimation included). The plot's cases feed lines of eight labelled values,
// as a sketch prints its sensors, its series drawn by the GL's line strips.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "gui/drawing/frame_painter.h"
#include "gui/drawing/framebuffer_access.h"
#include "gui/drawing/line_strips.h"
#include "gui/drawing/quad_alignment.h"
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

class Bench {
public:
    Bench(const GlFunctions& gl, std::string (*line)(int) = deviceLine) : gl_(gl), line_(line) {
        platform_.addDevice("COM1", "Bench device (COM1)");
        link_.connect("COM1", 115200);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 30;
        useLayoutScale(1.0f);
        ImGui_ImplOpenGL3_Init("#version 130");
        ImGui_ImplOpenGL3_NewFrame();
        useFramebufferAccess(framebufferAccessFor(gl_, kClearColour));
        receive(60);
        for (int frame = 0; frame < 20; ++frame) paint();
    }
    ~Bench() {
        useFramebufferAccess(nullptr);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
        link_.close();
    }

    // Each frame receives `lines` lines first; `whole` draws each whole.
    void run(const char* name, int lines, bool whole) {
        long rows = 0;
        buildSeconds_ = 0;
        const double start = cpuSeconds();
        for (int frame = 0; frame < kFrames; ++frame) {
            receive(lines);
            if (whole) painter_.damageAll();
            paint();
            for (const RowSpan& span : painter_.lastRows()) rows += span.bottom - span.top;
        }
        const double perFrame = (cpuSeconds() - start) / kFrames;
        std::printf("  %-40s %5ld rows  %6.2f ms  hashing %5.3f ms  building %5.3f ms\n", name, rows / kFrames,
                    perFrame * 1000, hashSeconds() * 1000, buildSeconds_ * 1000 / kFrames);
    }
    MonitorState state{link_};

private:
    // The damage's share of the last frame: its hashing alone, repeated.
    double hashSeconds() const {
        const ImDrawData& frame = *ImGui::GetDrawData();
        const FrameBands before = frameBands(frame, 0, nullptr, nullptr);
        const double start = cpuSeconds();
        for (int round = 0; round < kFrames; ++round) frameBands(frame, 0, &before, nullptr);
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
        painter_.paint(*ImGui::GetDrawData(), fontBuilds());
        glFinish();
    }

    const GlFunctions& gl_;
    serial::FakeSerialPlatform platform_;
    std::atomic<int64_t> arrivalMs_{0};
    useSerial link_{platform_, SerialSettings(), [this] {
                        return serial::ArrivalTime{} + std::chrono::milliseconds(arrivalMs_ += 200);
                    }};
    FramePainter painter_{gl_, kClearColour, ImGui_ImplOpenGL3_RenderDrawData, nullptr};
    std::string (*line_)(int);
    int next_ = 0;
    double buildSeconds_ = 0;
};

void runCases(const GlFunctions& gl, bool fullHistory) {
    std::printf("%s\n", fullHistory ? "full-history view" : "specified panel");
    Bench bench(gl);
    if (fullHistory) setFullHistory(bench.state.fullHistory, true);
    bench.run("nothing new", 0, false);
    bench.run("one line a frame", 1, false);
    bench.run("five lines a frame", 5, false);
    bench.run("one line a frame, drawn whole", 1, true);
}

// A thousand lines a second at thirty frames a second, the text view alone and the plot on.
void runPlotCases(const GlFunctions& gl) {
    std::printf("lines of eight values\n");
    Bench bench(gl, seriesLine);
    bench.run("text view, 33 lines a frame", 33, false);
    bench.run("text view, 33 lines a frame, drawn whole", 33, true);
    setPlot(bench.state.plot, bench.state.historyStore, true);
    bench.run("plot on, 33 lines a frame", 33, false);
    bench.run("plot on, 33 lines a frame, drawn whole", 33, true);
    bench.run("plot on, nothing new", 0, false);
    setPlot(bench.state.plot, bench.state.historyStore, false);
}

}  // namespace

int main() {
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
    GlFunctions gl;
    if (!loadGlFunctions(glfwGetProcAddress, gl) || !canKeepFrames(gl)) return 1;
    std::printf("%s\n", reinterpret_cast<const char*>(gl.getString(GL_RENDERER)));
    runCases(gl, false);
    runCases(gl, true);
    useLineAccess(lineStripAccess(glfwGetProcAddress));
    runPlotCases(gl);
    useLineAccess(nullptr);
    glfwDestroyWindow(window);
    glfwTerminate();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    return 0;
}
