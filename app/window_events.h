// Notes that the window had an event that may change what it shows: input, expose,
// focus, resize, iconify, files dropped. Installed before the GUI backend, which chains its own
// callbacks to these, so Dear ImGui still sees every event.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct GLFWwindow;

class WindowEventWatch {
public:
    // Takes the window's user pointer.
    explicit WindowEventWatch(GLFWwindow* window);

    bool seen() const { return seen_; }
    // As the iconify events tell it: asking the window would cost a round trip to the
    // display server on every pass of the loop.
    bool iconified() const { return iconified_; }
    // Whether an event came since the last call.
    bool takeSeen();
    // Whether the system asked for the window's pixels again (an expose) since the last call.
    bool takeExposed();
    // Files dropped on the window are handed to this, as the paths GLFW gives (UTF-8).
    void onDrop(std::function<void(std::vector<std::string>)> dropped) { dropped_ = std::move(dropped); }

private:
    static WindowEventWatch& of(GLFWwindow* window);
    static void note(GLFWwindow* window);

    bool seen_ = true;  // the first frame is always due
    bool iconified_ = false;
    bool exposed_ = false;
    std::function<void(std::vector<std::string>)> dropped_;
};
