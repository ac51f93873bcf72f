/*
 * Turns GLFW's window callbacks into flags that a loop can poll. Each callback finds its object
 * through the window's user pointer and sets seen_; refresh, iconify and drop do their own work
 * first. seen_ and exposed_ stay set until their take calls clear them, so several events between
 * two calls count as one.
 */
#include "app/window_events.h"

#include <GLFW/glfw3.h>

// The iconify callback reports only changes, so the starting state is asked for here.
WindowEventWatch::WindowEventWatch(GLFWwindow* window)
    : iconified_(glfwGetWindowAttrib(window, GLFW_ICONIFIED) != 0) {
    // The callbacks use this raw address, so the object must not move and must outlive them.
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { note(w); });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { note(w); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { note(w); });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note(w); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note(w); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note(w); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { note(w); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
        of(w).exposed_ = true;
        note(w);
    });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { note(w); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { note(w); });
    glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
        WindowEventWatch& watch = of(w);
        // GLFW's paths are valid only during the callback, hence the copies.
        if (watch.dropped_) watch.dropped_(std::vector<std::string>(paths, paths + count));
        note(w);
    });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        of(w).iconified_ = iconified != 0;
        note(w);
    });
}

bool WindowEventWatch::takeSeen() {
    const bool seen = seen_;
    seen_ = false;
    return seen;
}

bool WindowEventWatch::takeExposed() {
    const bool exposed = exposed_;
    exposed_ = false;
    return exposed;
}

WindowEventWatch& WindowEventWatch::of(GLFWwindow* window) {
    return *static_cast<WindowEventWatch*>(glfwGetWindowUserPointer(window));
}

void WindowEventWatch::note(GLFWwindow* window) { of(window).seen_ = true; }
