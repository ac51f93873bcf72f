// Frames painted from their damage against the same frames drawn whole, pixel for pixel,
// on a real OpenGL context (Mesa's software rasteriser on a private X display): random
// runs of received lines, scrolls, clicks, popups, hovers and typing, every frame compared.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fake_link.h"
#include "gui/drawing/framebuffer_access.h"
#include "gui/drawing/frame_painter.h"
#include "gui/drawing/quad_alignment.h"
#include "gui/widgets/layout_scale.h"
#include "headless_gui.h"

namespace {

constexpr float kClearColour[4] = {0.45f, 0.55f, 0.60f, 1.00f};

class PaintedFrames : public FakeLinkTest, public testing::WithParamInterface<unsigned> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(glfwInit()) << "no display for the GL context";
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        window = glfwCreateWindow(64, 64, "painted frames", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
        ASSERT_TRUE(loadGlFunctions(glfwGetProcAddress, gl));
        ASSERT_TRUE(canKeepFrames(gl));
    }
    static void TearDownTestSuite() {
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    PaintedFrames() {
        connectLink();
        ImGui_ImplOpenGL3_Init("#version 130");
        ImGui_ImplOpenGL3_NewFrame();
        useFramebufferAccess(framebufferAccessFor(gl, kClearColour));
        whole.drawOnlyDamage(false);
        gui.afterEachFrame([this] { compareFrame(); });
    }
    ~PaintedFrames() override {
        gui.afterEachFrame(nullptr);
        useFramebufferAccess(nullptr);
        ImGui_ImplOpenGL3_Shutdown();
    }

    void compareFrame() {
        ImDrawData& frame = *ImGui::GetDrawData();
        alignRectangles(frame);
        damaged.paint(frame, fontBuilds());
        whole.paint(frame, fontBuilds());
        ASSERT_TRUE(damaged.keeping());
        const int width = damaged.kept().width();
        const int height = damaged.kept().height();
        std::vector<unsigned char> drawn(static_cast<size_t>(width) * height * 4);
        std::vector<unsigned char> expected(drawn.size());
        damaged.kept().readPixels(drawn.data());
        whole.kept().readPixels(expected.data());
        for (const RowSpan& span : damaged.lastRows()) rowsDrawn += span.bottom - span.top;
        rowsWhole += height;
        if (damaged.lastShift() != 0) ++shifted;
        ++frames;
        if (drawn == expected || mismatches++ > 0) return;
        for (size_t at = 0; at < drawn.size(); at += 4) {
            if (drawn[at] == expected[at] && drawn[at + 1] == expected[at + 1] && drawn[at + 2] == expected[at + 2]) continue;
            const size_t pixel = at / 4;
            ADD_FAILURE() << "frame " << frames << " after " << lastStep << ": first pixel apart at x "
                          << pixel % width << ", row " << height - 1 - static_cast<int>(pixel / width)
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
        for (int line = 0; line < lines; ++line) {
            const int length = std::uniform_int_distribution<int>(0, 260)(random);
            for (int at = 0; at < length; ++at) text += static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
            text += '\n';
        }
        if (random() % 4 == 0) text += "tail without its line end";
        return text;
    }
    ImVec2 randomPoint(std::mt19937& random) {
        return ImVec2(static_cast<float>(random() % 1280), static_cast<float>(random() % 720));
    }
    ImVec2 inHistory() const { return gui.historyWindow()->Rect().GetCenter(); }
    void chooseFromMenu(const char* label) {
        gui.rightClickAt(ImVec2(inHistory().x, gui.historyWindow()->Rect().Min.y + 40));
        if (ImGuiWindow* menu = gui.topPopup()) gui.click(menu->GetID(label));
    }

    void step(std::mt19937& random) {
        static const char* const kItems[] = {"Full history", "Show timestamps", "View as hex", "Colours", "Show sent"};
        switch (random() % 10) {
            case 0:
            case 1:
            case 2: lastStep = "lines received"; return receive(randomLines(random));
            case 3: lastStep = "a scroll"; return gui.scroll(inHistory(), static_cast<float>(static_cast<int>(random() % 7) - 3));
            case 4: lastStep = "a click"; return gui.clickAt(randomPoint(random));
            case 5: lastStep = "the history menu"; return gui.rightClickAt(inHistory());
            case 6: lastStep = "a hover"; return gui.moveTo(randomPoint(random));
            case 7: lastStep = "typing"; return gui.type("typed " + std::to_string(random() % 1000));
            case 8: lastStep = "a menu item"; return chooseFromMenu(kItems[random() % 5]);
            default: lastStep = "Escape"; return gui.pressKey(ImGuiKey_Escape);
        }
    }

    static inline GLFWwindow* window = nullptr;
    static inline GlFunctions gl;
    MonitorState state{link};
    HeadlessGui gui{state};
    FramePainter damaged{gl, kClearColour, ImGui_ImplOpenGL3_RenderDrawData, nullptr};
    FramePainter whole{gl, kClearColour, ImGui_ImplOpenGL3_RenderDrawData, nullptr};
    const char* lastStep = "the start";
    int frames = 0;
    int mismatches = 0;
    long rowsDrawn = 0;
    long rowsWhole = 0;
    int shifted = 0;  // frames that moved the history's kept pixels
};

TEST_P(PaintedFrames, EveryFrameIsThePixelsOfAWholeDraw) {
    std::mt19937 random(GetParam());
    gui.frames(3);
    for (int steps = 0; steps < 120 && mismatches == 0; ++steps) step(random);
    EXPECT_EQ(mismatches, 0);
    EXPECT_LT(rowsDrawn, rowsWhole / 2) << "most frames draw only what changed";
    EXPECT_GT(shifted, 0) << "received lines scroll the followed text by a copy";
}

INSTANTIATE_TEST_SUITE_P(Runs, PaintedFrames, testing::Values(1u, 2u, 3u, 4u));

}  // namespace
