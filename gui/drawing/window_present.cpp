/*
 * Supplies the presenter that swaps whole buffers, and the check of the renderer's text that
 * decides whether software paths are considered.
 */
#include "gui/drawing/window_present.h"

#include <GLFW/glfw3.h>

#include <cstring>

namespace {

class SwapPresenter : public Presenter {
public:
    explicit SwapPresenter(GLFWwindow* window) : window_(window) {}
    // False reports that the boxes were not shown.
    bool showBoxes(const KeptFrame&, const std::vector<PixelBox>&) override { return false; }
    void showWhole() override { glfwSwapBuffers(window_); }

private:
    GLFWwindow* window_;
};

}  // namespace

std::unique_ptr<Presenter> swapPresenter(GLFWwindow* window) { return std::make_unique<SwapPresenter>(window); }

bool isSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr) return false;
    // Searched as substrings, since the text usually carries more, such as a version after the
    // name.
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (std::strstr(renderer, name) != nullptr) return true;
    }
    return false;
}
