// The loader for the few OpenGL calls the entry makes itself; the renderer backend
// loads what it needs on its own.
#pragma once

#include <GL/gl.h>

using GlProc = void (*)();
using GlProcLookup = GlProc (*)(const char* name);

struct GlFunctions {
    void (*viewport)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;
    void (*clearColor)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = nullptr;
    void (*clear)(GLbitfield mask) = nullptr;
    const GLubyte* (*getString)(GLenum name) = nullptr;
    // For painting backgrounds as fills; without them the GUI draws its layers.
    void (*scissor)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;
    void (*readPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       void* pixels) = nullptr;
};

// One entry point of the current context through lookup; false when it has none.
template <typename Function>
bool resolveGl(GlProcLookup lookup, const char* name, Function& function) {
    function = reinterpret_cast<Function>(lookup(name));
    return function != nullptr;
}

// Resolves the entry points of the current context through lookup. False when one of
// the first four is missing or when the context gives no version text (no usable
// context is current); the others may be missing.
bool loadGlFunctions(GlProcLookup lookup, GlFunctions& gl);
