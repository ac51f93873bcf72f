// Preloaded into the real program by bench/glyph_frame_bench.py: how long each drawn frame
// held the window's thread, from the return of the loop's wait (glfwWaitEvents*,
// glfwPollEvents) to the return of the frame's buffer swap. One line a frame, appended to
// the file that FRAME_TIMES names: the wait's return and the swap's, in seconds of
// CLOCK_MONOTONIC.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double woke;
FILE* out;

double now() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glfwWaitEvents() {
    static auto real = next<void (*)()>("glfwWaitEvents");
    real();
    woke = now();
}

void glfwWaitEventsTimeout(double timeout) {
    static auto real = next<void (*)(double)>("glfwWaitEventsTimeout");
    real(timeout);
    woke = now();
}

void glfwPollEvents() {
    static auto real = next<void (*)()>("glfwPollEvents");
    real();
    woke = now();
}

void glfwSwapBuffers(void* window) {
    static auto real = next<void (*)(void*)>("glfwSwapBuffers");
    real(window);
    if (!out) {
        const char* path = std::getenv("FRAME_TIMES");
        out = path ? std::fopen(path, "a") : nullptr;
        if (!out) return;
        std::setvbuf(out, nullptr, _IOLBF, 0);
    }
    std::fprintf(out, "%.6f %.6f\n", woke, now());
}

}  // extern "C"
