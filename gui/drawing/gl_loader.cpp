#include "gui/drawing/gl_loader.h"

namespace {

template <typename Function>
bool resolve(GlProcLookup lookup, const char* name, Function& function) {
    function = reinterpret_cast<Function>(lookup(name));
    return function != nullptr;
}

}  // namespace

bool loadGlFunctions(GlProcLookup lookup, GlFunctions& gl) {
    const bool resolved = resolve(lookup, "glViewport", gl.viewport) &&
                          resolve(lookup, "glClearColor", gl.clearColor) &&
                          resolve(lookup, "glClear", gl.clear) &&
                          resolve(lookup, "glGetString", gl.getString);
    if (!resolved) return false;
    resolve(lookup, "glScissor", gl.scissor);
    resolve(lookup, "glReadPixels", gl.readPixels);
    const GLubyte* version = gl.getString(GL_VERSION);
    return version != nullptr && version[0] != '\0';
}
