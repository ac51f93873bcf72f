/*
 * Fills the table of OpenGL calls by name, then tests the context by asking for its version.
 */
#include "app/gl_loader.h"

bool loadGlFunctions(GlProcLookup lookup, GlFunctions& gl) {
    const bool resolved = resolveGl(lookup, "glViewport", gl.viewport) &&
                          resolveGl(lookup, "glClearColor", gl.clearColor) &&
                          resolveGl(lookup, "glClear", gl.clear) &&
                          resolveGl(lookup, "glGetString", gl.getString);
    if (!resolved) return false;
    // The results are ignored here: a null pointer tells the caller that the call is missing.
    resolveGl(lookup, "glScissor", gl.scissor);
    resolveGl(lookup, "glReadPixels", gl.readPixels);
    const GLubyte* version = gl.getString(GL_VERSION);
    return version != nullptr && version[0] != '\0';
}
