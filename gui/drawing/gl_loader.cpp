/*
 * Fills a table of GL entry points by name and tells whether it suffices for keeping frames.
 * loadGlFunctions needs the context current and must run before canKeepFrames, which only looks at
 * the pointers.
 */
#include "gui/drawing/gl_loader.h"

bool loadGlFunctions(GlProcLookup lookup, GlFunctions& gl) {
    const bool resolved = resolveGl(lookup, "glViewport", gl.viewport) &&
                          resolveGl(lookup, "glClearColor", gl.clearColor) &&
                          resolveGl(lookup, "glClear", gl.clear) &&
                          resolveGl(lookup, "glGetString", gl.getString);
    // The chain stops at the first missing call, so the table may be partly filled on failure.
    if (!resolved) return false;
    // Results are ignored from here on: a missing call stays null, and users must test for that.
    resolveGl(lookup, "glScissor", gl.scissor);
    resolveGl(lookup, "glReadPixels", gl.readPixels);
    resolveGl(lookup, "glEnable", gl.enable);
    resolveGl(lookup, "glDisable", gl.disable);
    resolveGl(lookup, "glGenFramebuffers", gl.genFramebuffers);
    resolveGl(lookup, "glDeleteFramebuffers", gl.deleteFramebuffers);
    resolveGl(lookup, "glBindFramebuffer", gl.bindFramebuffer);
    resolveGl(lookup, "glCheckFramebufferStatus", gl.checkFramebufferStatus);
    resolveGl(lookup, "glGenRenderbuffers", gl.genRenderbuffers);
    resolveGl(lookup, "glDeleteRenderbuffers", gl.deleteRenderbuffers);
    resolveGl(lookup, "glBindRenderbuffer", gl.bindRenderbuffer);
    resolveGl(lookup, "glRenderbufferStorage", gl.renderbufferStorage);
    resolveGl(lookup, "glFramebufferRenderbuffer", gl.framebufferRenderbuffer);
    resolveGl(lookup, "glBlitFramebuffer", gl.blitFramebuffer);
    // A lookup may return pointers even with no context current, so a real call is made to find
    // out.
    const GLubyte* version = gl.getString(GL_VERSION);
    return version != nullptr && version[0] != '\0';
}

bool canKeepFrames(const GlFunctions& gl) {
    // One null is enough to refuse; a further call used for keeping frames needs its test here
    // too.
    return gl.scissor != nullptr && gl.readPixels != nullptr && gl.enable != nullptr && gl.disable != nullptr &&
           gl.genFramebuffers != nullptr && gl.deleteFramebuffers != nullptr && gl.bindFramebuffer != nullptr &&
           gl.checkFramebufferStatus != nullptr && gl.genRenderbuffers != nullptr &&
           gl.deleteRenderbuffers != nullptr && gl.bindRenderbuffer != nullptr &&
           gl.renderbufferStorage != nullptr && gl.framebufferRenderbuffer != nullptr &&
           gl.blitFramebuffer != nullptr;
}
