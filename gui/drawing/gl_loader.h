// The loader for the few OpenGL calls the program makes itself; the renderer backend
// loads what it needs on its own.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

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
    // For the kept framebuffer (OpenGL 3.0); without them each frame is drawn whole.
    void (*enable)(GLenum capability) = nullptr;
    void (*disable)(GLenum capability) = nullptr;
    void (*genFramebuffers)(GLsizei count, GLuint* names) = nullptr;
    void (*deleteFramebuffers)(GLsizei count, const GLuint* names) = nullptr;
    void (*bindFramebuffer)(GLenum target, GLuint name) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum target) = nullptr;
    void (*genRenderbuffers)(GLsizei count, GLuint* names) = nullptr;
    void (*deleteRenderbuffers)(GLsizei count, const GLuint* names) = nullptr;
    void (*bindRenderbuffer)(GLenum target, GLuint name) = nullptr;
    void (*renderbufferStorage)(GLenum target, GLenum format, GLsizei width, GLsizei height) = nullptr;
    void (*framebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                    GLuint renderbuffer) = nullptr;
    void (*blitFramebuffer)(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                            GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) = nullptr;
};

// One entry point of the current context through lookup; false when it has none.
template <typename Function>
bool resolveGl(GlProcLookup lookup, const char* name, Function& function) {
    function = reinterpret_cast<Function>(lookup(name));
    return function != nullptr;
}

// Whether every call the kept framebuffer needs was found.
bool canKeepFrames(const GlFunctions& gl);

// Resolves the entry points of the current context through lookup. False when one of
// the first four is missing or when the context gives no version text (no usable
// context is current); the others may be missing.
bool loadGlFunctions(GlProcLookup lookup, GlFunctions& gl);
