#include "gui/drawing/window_present.h"

#include <GLFW/glfw3.h>
#include <GL/glx.h>

// GLFW's native access, declared as glfw3native.h declares it: that header would want the
// headers of XRandR and more, which nothing else here needs.
extern "C" {
Display* glfwGetX11Display(void);
GLXWindow glfwGetGLXWindow(GLFWwindow* window);
}

namespace {

using CopySubBuffer = void (*)(Display* display, GLXDrawable drawable, int x, int y, int width, int height);

// Copies boxes of the back buffer to the window; it never swaps, so the back buffer keeps
// every pixel for the next frame.
class SubBufferPresenter : public Presenter {
public:
    SubBufferPresenter(GLFWwindow* window, CopySubBuffer copy)
        : display_(glfwGetX11Display()), drawable_(glfwGetGLXWindow(window)), copy_(copy) {}
    bool partial() const override { return true; }
    void showBoxes(const std::vector<PixelBox>& boxes) override {
        for (const PixelBox& box : boxes) copy_(display_, drawable_, box.x, box.y, box.width, box.height);
    }
    void showWhole() override {}

private:
    Display* display_;
    GLXDrawable drawable_;
    CopySubBuffer copy_;
};

}  // namespace

std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char* renderer) {
    if (isSoftwareRenderer(renderer) && glfwExtensionSupported("GLX_MESA_copy_sub_buffer") &&
        glfwGetX11Display() != nullptr && glfwGetGLXWindow(window) != 0) {
        const auto copy = reinterpret_cast<CopySubBuffer>(glfwGetProcAddress("glXCopySubBufferMESA"));
        if (copy != nullptr) return std::make_unique<SubBufferPresenter>(window, copy);
    }
    return swapPresenter(window);
}
