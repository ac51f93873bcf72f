// Preloaded into the program by test_window.py to make one step of its OpenGL start-up
// fail as it does on a broken driver. GLFW and Dear ImGui's renderer both open libGL
// with dlopen and look their entry points up in it, so the shim takes dlopen's place.
// GL_FAULT_ENTRY_POINTS: the program's own loader finds no glViewport.
// GL_FAULT_RENDERER_LOADER: libGL cannot be opened by anyone but GLFW, so the
// renderer backend's loader fails.
#include <dlfcn.h>

#include <cstring>

namespace {

using DlopenFunction = void* (*)(const char*, int);
using Proc = void (*)();
using GetProcFunction = Proc (*)(const unsigned char*);

DlopenFunction realDlopen() { return reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen")); }

bool isLibGl(const char* file) { return file != nullptr && std::strncmp(file, "libGL.so", 8) == 0; }

[[maybe_unused]] bool calledByGlfw(const void* caller) {
    Dl_info info{};
    return dladdr(caller, &info) != 0 && info.dli_fname != nullptr && std::strstr(info.dli_fname, "libglfw") != nullptr;
}

[[maybe_unused]] Proc lookUp(const char* getter, const unsigned char* name) {
    if (std::strcmp(reinterpret_cast<const char*>(name), "glViewport") == 0) return nullptr;
    static void* const libGl = realDlopen()("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    const auto real = reinterpret_cast<GetProcFunction>(dlsym(libGl, getter));
    return real != nullptr ? real(name) : nullptr;
}

}  // namespace

extern "C" {

#if defined(GL_FAULT_ENTRY_POINTS)
// GLFW finds these in the handle it is given for libGL, this library; everything else
// it looks up there comes from libGL, on which this library depends.
Proc glXGetProcAddress(const unsigned char* name) { return lookUp("glXGetProcAddress", name); }
Proc glXGetProcAddressARB(const unsigned char* name) { return lookUp("glXGetProcAddressARB", name); }

void* dlopen(const char* file, int flags) {
    if (!isLibGl(file)) return realDlopen()(file, flags);
    Dl_info self{};
    dladdr(reinterpret_cast<const void*>(&glXGetProcAddressARB), &self);
    return realDlopen()(self.dli_fname, flags);
}
#elif defined(GL_FAULT_RENDERER_LOADER)
void* dlopen(const char* file, int flags) {
    if (isLibGl(file) && !calledByGlfw(__builtin_return_address(0))) return nullptr;
    return realDlopen()(file, flags);
}
#else
#error "GL_FAULT_ENTRY_POINTS or GL_FAULT_RENDERER_LOADER"
#endif

}  // extern "C"
