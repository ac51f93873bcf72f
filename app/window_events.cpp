#include "app/window_events.h"

#include <GLFW/glfw3.h>

WindowEventWatch::WindowEventWatch(GLFWwindow* window) {
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { note(w); });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { note(w); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { note(w); });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note(w); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note(w); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note(w); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { note(w); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { note(w); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { note(w); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { note(w); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int) { note(w); });
}

bool WindowEventWatch::takeSeen() {
    const bool seen = seen_;
    seen_ = false;
    return seen;
}

void WindowEventWatch::note(GLFWwindow* window) {
    static_cast<WindowEventWatch*>(glfwGetWindowUserPointer(window))->seen_ = true;
}
