/*
 * Keeps the fixed-size window and its layout at the desktop's content scale. GLFW's callback only
 * notes the new scale in the shared watch; the frame loop later sees that it differs from
 * layoutScale() and applies it before building a frame, so the layout does not change halfway
 * through one. watchContentScale must run first, because it supplies the design size that later
 * pinning uses.
 */
#include "app/content_scale.h"

#include <GLFW/glfw3.h>

#include "gui/drawing/gl_loader.h"
#include "gui/widgets/layout_scale.h"

namespace {

// What GLFW's callback leaves for the frame loop: its callbacks carry no state of their own.
struct ContentScaleWatch {
    int designWidth = 0;
    int designHeight = 0;
    float latestScale = 1.0f;  // as the window last reported it
};

ContentScaleWatch watch;

// Truncated, as GLFW_SCALE_TO_MONITOR sizes the window.
int scaledPixels(int designPixels, float scale) {
    // 801 design pixels at 1.25 give 1001.25 and so 1001.
    return static_cast<int>(static_cast<float>(designPixels) * scale);
}

void pinWindowSize(GLFWwindow* window, float scale) {
    const int width = scaledPixels(watch.designWidth, scale);
    const int height = scaledPixels(watch.designHeight, scale);
    // Equal minimum and maximum keep the user from resizing the window.
    glfwSetWindowSizeLimits(window, width, height, width, height);
    int shownWidth = 0;
    int shownHeight = 0;
    glfwGetWindowSize(window, &shownWidth, &shownHeight);
    if (shownWidth != width || shownHeight != height) glfwSetWindowSize(window, width, height);
}

void noteContentScale(GLFWwindow*, float xScale, float) {
    watch.latestScale = xScale;
}

}  // namespace

void watchContentScale(GLFWwindow* window, int designWidth, int designHeight) {
    watch.designWidth = designWidth;
    watch.designHeight = designHeight;
    float yScale = 1.0f;
    glfwGetWindowContentScale(window, &watch.latestScale, &yScale);
    pinWindowSize(window, watch.latestScale);
    glfwSetWindowContentScaleCallback(window, noteContentScale);
}

bool contentScaleChangePending() {
    return watch.latestScale != layoutScale();
}

bool applyPendingContentScale(GLFWwindow* window, const GlFunctions& gl) {
    if (!contentScaleChangePending()) return false;
    changeLayoutScale(watch.latestScale);
    pinWindowSize(window, watch.latestScale);
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    // The viewport is in framebuffer pixels, which can differ from the window's size.
    gl.viewport(0, 0, framebufferWidth, framebufferHeight);
    return true;
}
