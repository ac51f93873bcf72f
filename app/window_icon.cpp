/*
 * Offers GLFW the icon in all its built-in sizes at once, so that a fitting one can be picked.
 */
#include "app/window_icon.h"

#include <GLFW/glfw3.h>

#include <vector>

#include "app/window_icon_images.h"

void setWindowIcon(GLFWwindow* window) {
    std::vector<GLFWimage> images;
    for (int i = 0; i < kWindowIconImageCount; ++i) {
        const IconImage& icon = kWindowIconImages[i];
        // GLFW copies the pixels and never writes them.
        images.push_back(GLFWimage{icon.size, icon.size, const_cast<unsigned char*>(icon.rgba)});
    }
    // A count of zero would restore the default icon.
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}
