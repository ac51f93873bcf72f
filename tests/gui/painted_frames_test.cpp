// Frames painted from their damage against the same frames drawn whole, pixel for pixel,
// by the GL (Mesa's software rasteriser on a private X display) and by the software painter:
// random runs of received lines, scrolls, clicks, popups, hovers and typing, the plot on and
// off with its lines drawn as the painter draws them, every frame compared.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fake_link.h"
#include "gui/drawing/framebuffer_access.h"
#include "gui/drawing/frame_painter.h"
#include "gui/drawing/gl_lines.h"
#include "gui/drawing/line_strips.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/drawing/renderer_backend.h"
#include "gui/drawing/software_access.h"
#include "gui/drawing/software_painter.h"
#include "gui/widgets/layout_scale.h"
#include "headless_gui.h"

namespace {

// After each frame the gui draws, a callback paints the same draw data twice, once from its damage
// and once whole, and compares the bytes. The run's parameter picks the GL or the software pair of
// painters for the whole fixture, and the seed of the random steps. The counters of rows and
// shifts are checked at the end, because equal pixels alone would also come from a painter that
// redraws everything.
constexpr float kClearColour[4] = {0.45f, 0.55f, 0.60f, 1.00f};

struct Run {
    bool software;
    unsigned seed;
};

class PaintedFrames : public FakeLinkTest, public testing::WithParamInterface<Run> {
protected:
    // The hidden window exists only for its GL context, shared by the whole suite. Version 3.0 is
    // the one that goes with the "#version 130" shaders asked for in the constructor.
    static void SetUpTestSuite() {
        ASSERT_TRUE(glfwInit()) << "no display for the GL context";
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        window = glfwCreateWindow(64, 64, "painted frames", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
        // glfwGetProcAddress needs a current context, so this has to follow
        // glfwMakeContextCurrent.
        ASSERT_TRUE(loadGlFunctions(glfwGetProcAddress, gl));
        ASSERT_TRUE(canKeepFrames(gl));
    }
    static void TearDownTestSuite() {
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    PaintedFrames() {
        connectLink();
        useSoftwareRenderer(GetParam().software);
        rendererInit("#version 130");
        rendererNewFrame();
        useFramebufferAccess(GetParam().software ? softwareFramebufferAccess(kClearColour)
                                                 : framebufferAccessFor(gl, kClearColour));
        useLineAccess(GetParam().software ? softwareLineAccess() : lineStripAccess(glfwGetProcAddress));
        whole.drawOnlyDamage(false);
        wholeOnCpu.drawOnlyDamage(false);
        // Set last: from here each frame calls compareFrame, which needs the renderer, the
        // accesses and the painters' modes in place.
        gui.afterEachFrame([this] { compareFrame(); });
    }
    // Undoes the constructor in reverse. The callback goes first because it uses this object, and
    // the choice of renderer is reset only after the shutdown, so that what is shut down is what
    // was started.
    ~PaintedFrames() override {
        gui.afterEachFrame(nullptr);
        useLineAccess(nullptr);
        useFramebufferAccess(nullptr);
        rendererShutdown();
        useSoftwareRenderer(false);
    }

    // The pixels of both frames, rows in the same order, with the damaged one's accounts.
    template <typename Painter>
    void account(const Painter& painter, int height) {
        // A span's bottom is exclusive: spans 10 to 30 and 50 to 55 add 25 rows.
        for (const RowSpan& span : painter.lastRows()) rowsDrawn += span.bottom - span.top;
        rowsWhole += height;
        if (painter.lastShift() != 0) ++shifted;
        ++frames;
    }
    // Fills both buffers with four bytes a pixel and returns the width; the caller works out the
    // height from the size.
    int paintBoth(ImDrawData& frame, std::vector<unsigned char>& drawn, std::vector<unsigned char>& expected) {
        if (GetParam().software) {
            onCpu.paint(frame, fontBuilds());
            wholeOnCpu.paint(frame, fontBuilds());
            const SoftwareCanvas& canvas = onCpu.canvas();
            // The damaged canvas gives the size for both copies, so the two must match. The stride
            // counts pixels, hence the factor of 4.
            const auto bytes = [&canvas](const SoftwareCanvas& of) {
                const auto* from = reinterpret_cast<const unsigned char*>(of.pixels);
                return std::vector<unsigned char>(from, from + static_cast<size_t>(canvas.stride) * canvas.height * 4);
            };
            drawn = bytes(canvas);
            expected = bytes(wholeOnCpu.canvas());
            account(onCpu, canvas.height);
            return canvas.width;
        }
        damaged.paint(frame, fontBuilds());
        whole.paint(frame, fontBuilds());
        // The pixels are read back from the kept frame, so the comparison means something only
        // while the painter keeps one.
        EXPECT_TRUE(damaged.keeping());
        const int width = damaged.kept().width();
        const int height = damaged.kept().height();
        drawn.resize(static_cast<size_t>(width) * height * 4);
        expected.resize(drawn.size());
        damaged.kept().readPixels(drawn.data());
        whole.kept().readPixels(expected.data());
        account(damaged, height);
        return width;
    }

    void compareFrame() {
        ImDrawData& frame = *ImGui::GetDrawData();
        // Changes the draw data once, before either painter sees it, so both get the same
        // rectangles.
        alignRectangles(frame);
        std::vector<unsigned char> drawn;
        std::vector<unsigned char> expected;
        const int width = paintBoth(frame, drawn, expected);
        const int height = static_cast<int>(drawn.size() / 4 / width);
        // The count goes up only when the buffers differ, and only the first such frame is
        // described. A difference in alpha alone passes the loop below without a message but still
        // counts, and the test's own check of mismatches fails.
        if (drawn == expected || mismatches++ > 0) return;
        for (size_t at = 0; at < drawn.size(); at += 4) {
            if (drawn[at] == expected[at] && drawn[at + 1] == expected[at + 1] && drawn[at + 2] == expected[at + 2]) continue;
            // With a width of 1280, byte 5124 is pixel 1281: x 1, row 1. In a GL frame 720 high
            // that is row 718 from the top.
            const size_t pixel = at / 4;
            // The GL's rows come bottom first.
            const int row = static_cast<int>(pixel / width);
            ADD_FAILURE() << "frame " << frames << " after " << lastStep << ": first pixel apart at x "
                          << pixel % width << ", row " << (GetParam().software ? row : height - 1 - row)
                          << " from the top";
            return;
        }
    }

    void receive(const std::string& bytes) {
        platform.queueInput(bytes);
        settle();
        gui.frame();
    }
    std::string randomLines(std::mt19937& random) {
        std::string text;
        const int lines = std::uniform_int_distribution<int>(1, 6)(random);
        // Numbers for the plot, now and then.
        if (random() % 3 == 0) {
            // Five times as many short lines as the text branch would give: 4 becomes 20 samples
            // of a and b.
            for (int line = 0; line < lines * 5; ++line) {
                text += "a:" + std::to_string(random() % 100) + ",b:" + std::to_string(random() % 7) + "\n";
            }
            return text;
        }
        for (int line = 0; line < lines; ++line) {
            const int length = std::uniform_int_distribution<int>(0, 260)(random);
            for (int at = 0; at < length; ++at) text += static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
            text += '\n';
        }
        // The next batch received carries on this same line.
        if (random() % 4 == 0) text += "tail without its line end";
        return text;
    }
    ImVec2 randomPoint(std::mt19937& random) {
        return ImVec2(static_cast<float>(random() % 1280), static_cast<float>(random() % 720));
    }
    ImVec2 inHistory() const { return gui.historyWindow()->Rect().GetCenter(); }
    void chooseFromMenu(const char* label) {
        gui.rightClickAt(ImVec2(inHistory().x, gui.historyWindow()->Rect().Min.y + 40));
        // An item's id is hashed from its label within the menu's window, so label must match the
        // menu's text exactly.
        if (ImGuiWindow* menu = gui.topPopup()) gui.click(menu->GetID(label));
    }

    // Three draws in ten bring lines, each other action one. lastStep is set before the action
    // because the frames are compared while it runs, and a failure names it.
    void step(std::mt19937& random) {
        static const char* const kItems[] = {"Full history", "Show timestamps", "View as hex", "Colours", "Show sent", "Plot"};
        switch (random() % 10) {
            case 0:
            case 1:
            case 2: lastStep = "lines received"; return receive(randomLines(random));
            // The cast to int comes before the subtraction: unsigned, 0 - 3 would wrap to a huge
            // scroll instead of giving -3. The range is -3 to 3.
            case 3: lastStep = "a scroll"; return gui.scroll(inHistory(), static_cast<float>(static_cast<int>(random() % 7) - 3));
            case 4: lastStep = "a click"; return gui.clickAt(randomPoint(random));
            case 5: lastStep = "the history menu"; return gui.rightClickAt(inHistory());
            case 6: lastStep = "a hover"; return gui.moveTo(randomPoint(random));
            case 7: lastStep = "typing"; return gui.type("typed " + std::to_string(random() % 1000));
            case 8: lastStep = "a menu item"; return chooseFromMenu(kItems[random() % 6]);
            default: lastStep = "Escape"; return gui.pressKey(ImGuiKey_Escape);
        }
    }

    // Static because the suite's setup fills them before any fixture exists, and the painters
    // below take gl when they are built.
    static inline GLFWwindow* window = nullptr;
    static inline GlFunctions gl;
    MonitorState state{link};
    HeadlessGui gui{state};
    FramePainter damaged{gl, kClearColour, rendererDraw, nullptr};
    FramePainter whole{gl, kClearColour, rendererDraw, nullptr};
    // One surface for each software painter, or the whole draw would overwrite the damaged one.
    // They are declared before the painters that take them.
    MemorySurface memory;
    MemorySurface wholeMemory;
    SoftwarePainter onCpu{kClearColour, memory};
    SoftwarePainter wholeOnCpu{kClearColour, wholeMemory};
    const char* lastStep = "the start";
    int frames = 0;
    int mismatches = 0;
    long rowsDrawn = 0;
    long rowsWhole = 0;
    int shifted = 0;  // frames that moved the history's kept pixels
};

TEST_P(PaintedFrames, EveryFrameIsThePixelsOfAWholeDraw) {
    std::mt19937 random(GetParam().seed);
    gui.frames(3);
    for (int steps = 0; steps < 120 && mismatches == 0; ++steps) step(random);
    EXPECT_EQ(mismatches, 0);
    // Guards against passing by redrawing everything: less than half of all rows may be drawn.
    EXPECT_LT(rowsDrawn, rowsWhole / 2) << "most frames draw only what changed";
    EXPECT_GT(shifted, 0) << "received lines scroll the followed text by a copy";
}

// The plot's lines change in every frame that brings samples; the text below it still moves
// by a copy.
TEST_P(PaintedFrames, WithThePlotOnTheTextBelowItScrollsByACopy) {
    gui.frames(3);
    chooseFromMenu("Plot");
    ASSERT_TRUE(state.plot.on);
    // Takes the pointer off the plot, whose readout follows it.
    gui.moveTo(ImVec2(2, 2));
    for (int line = 0; line < 40 && mismatches == 0; ++line) {
        std::string text = "n:" + std::to_string(line);
        for (int series = 0; series < 6; ++series) text += ",value" + std::to_string(series) + ":" + std::to_string(line * (series + 3) % 50);
        receive(text + "\n");
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(shifted, 20) << "received lines scroll the followed text by a copy";
}

INSTANTIATE_TEST_SUITE_P(Runs, PaintedFrames,
                         testing::Values(Run{false, 1}, Run{false, 2}, Run{false, 3}, Run{false, 4}, Run{true, 1},
                                         Run{true, 2}, Run{true, 3}, Run{true, 4}),
                         [](const testing::TestParamInfo<Run>& run) {
                             // Test names must be unique, and the seed tells runs of one painter
                             // apart: "gl1", "software4".
                             return std::string(run.param.software ? "software" : "gl") + std::to_string(run.param.seed);
                         });

}  // namespace
