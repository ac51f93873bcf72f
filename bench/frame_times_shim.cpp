// Preloaded into the real program by bench/glyph_frame_bench.py: how long each drawn frame
// held the window's thread, from the return of the loop's wait (glfwWaitEvents*,
// glfwPollEvents) to the return of the frame's buffer swap, or, where the frame's rows go
// into the window through shared memory, to the server's answer after its puts. One line a
// frame, appended to the file that FRAME_TIMES names: the wait's return and the frame's
// end, in seconds of CLOCK_MONOTONIC.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double woke;
FILE* out;
bool putSinceWake;

double now() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void frameEnded() {
    putSinceWake = false;
    if (!out) {
        const char* path = std::getenv("FRAME_TIMES");
        out = path ? std::fopen(path, "a") : nullptr;
        if (!out) return;
        std::setvbuf(out, nullptr, _IOLBF, 0);
    }
    std::fprintf(out, "%.6f %.6f\n", woke, now());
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
    frameEnded();
}

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
                  unsigned int width, unsigned int height, Bool sendEvent) {
    static auto real = next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int,
                                     Bool)>("XShmPutImage");
    putSinceWake = true;
    return real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height, sendEvent);
}

// The frame's puts end with a wait for the server's answer.
int XSync(Display* display, Bool discard) {
    static auto real = next<int (*)(Display*, Bool)>("XSync");
    const int result = real(display, discard);
    if (putSinceWake) frameEnded();
    return result;
}

}  // extern "C"
