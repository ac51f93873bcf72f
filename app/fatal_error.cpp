#include "app/fatal_error.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "app/startup_failure.h"

namespace {

constexpr const char* kNeed = "Serial Monitor needs OpenGL 3.0 or later";

// GLFW's error callback takes no context, so its last report waits here. GLFW calls it
// on the thread of the failing call, and glfwPostEmptyEvent may come from any thread.
struct GlfwErrors {
    std::mutex lock;
    std::string latest;
};

GlfwErrors& glfwErrors() {
    static GlfwErrors errors;
    return errors;
}

void noteGlfwError(int, const char* description) {
    std::string text = description != nullptr ? description : "";
    // On Windows GLFW passes on the system's text with the blank it ends with.
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    GlfwErrors& errors = glfwErrors();
    const std::lock_guard<std::mutex> hold(errors.lock);
    errors.latest = text;
}

std::string latestGlfwError() {
    GlfwErrors& errors = glfwErrors();
    const std::lock_guard<std::mutex> hold(errors.lock);
    return errors.latest;
}

[[noreturn]] void giveUp(const std::string& line, const std::string& boxText) {
    tellStartupFailure(line, boxText);
    std::exit(EXIT_FAILURE);
}

}  // namespace

void watchGlfwErrors() { glfwSetErrorCallback(noteGlfwError); }

void failWindowStartup() {
    const std::string reason = latestGlfwError();
    const std::string line = std::string(kNeed) + " and could not open its window: " +
                             (reason.empty() ? "GLFW gave no reason" : reason);
    giveUp(line, line);
}

void failStartup(const char* message) {
    std::string boxText = std::string(message) + "\n\n" + kNeed + ".";
    const std::string reason = latestGlfwError();
    if (!reason.empty()) boxText += "\n\nGLFW: " + reason;
    giveUp(message, boxText);
}
