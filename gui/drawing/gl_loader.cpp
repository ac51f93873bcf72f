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
    resolve(lookup, "glEnable", gl.enable);
    resolve(lookup, "glDisable", gl.disable);
    resolve(lookup, "glGenFramebuffers", gl.genFramebuffers);
    resolve(lookup, "glDeleteFramebuffers", gl.deleteFramebuffers);
    resolve(lookup, "glBindFramebuffer", gl.bindFramebuffer);
    resolve(lookup, "glCheckFramebufferStatus", gl.checkFramebufferStatus);
    resolve(lookup, "glGenRenderbuffers", gl.genRenderbuffers);
    resolve(lookup, "glDeleteRenderbuffers", gl.deleteRenderbuffers);
    resolve(lookup, "glBindRenderbuffer", gl.bindRenderbuffer);
    resolve(lookup, "glRenderbufferStorage", gl.renderbufferStorage);
    resolve(lookup, "glFramebufferRenderbuffer", gl.framebufferRenderbuffer);
    resolve(lookup, "glBlitFramebuffer", gl.blitFramebuffer);
    const GLubyte* version = gl.getString(GL_VERSION);
    return version != nullptr && version[0] != '\0';
}

bool canKeepFrames(const GlFunctions& gl) {
    return gl.scissor != nullptr && gl.readPixels != nullptr && gl.enable != nullptr && gl.disable != nullptr &&
           gl.genFramebuffers != nullptr && gl.deleteFramebuffers != nullptr && gl.bindFramebuffer != nullptr &&
           gl.checkFramebufferStatus != nullptr && gl.genRenderbuffers != nullptr &&
           gl.deleteRenderbuffers != nullptr && gl.bindRenderbuffer != nullptr &&
           gl.renderbufferStorage != nullptr && gl.framebufferRenderbuffer != nullptr &&
           gl.blitFramebuffer != nullptr;
}
