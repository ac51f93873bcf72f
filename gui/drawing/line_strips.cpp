/*
 * Draws coloured polylines with a small shader program of its own. lineStripAccess() runs once
 * with a current context: it looks up the GL functions, builds the program, records the vertex
 * layout and returns a hook. Each call of that hook uploads all points in one go and then issues
 * one draw per strip. Everything lives in the single global `strips`, so the returned pointer
 * stays good for the whole run, but its GL names belong to the context that was current at setup.
 */
#include "gui/drawing/line_strips.h"

#include <cstddef>

namespace {

constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kStreamDraw = 0x88E0;
constexpr GLenum kFragmentShader = 0x8B30;
constexpr GLenum kVertexShader = 0x8B31;
constexpr GLenum kCompileStatus = 0x8B81;
constexpr GLenum kLinkStatus = 0x8B82;
// The attribute slot that buildProgram() ties to `position` and lineStripAccess() feeds; both must
// use the same one.
constexpr GLuint kPosition = 0;

// Points arrive in normalized device coordinates, so the shader passes them on without a matrix.
const char* const kVertexSource =
    "#version 130\n"
    "in vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kFragmentSource =
    "#version 130\n"
    "uniform vec4 colour;\n"
    "out vec4 fragment;\n"
    "void main() { fragment = colour; }\n";

// Pointers filled by resolveAll(). None may be called until it has returned true, since the ones
// after a failed lookup are still null.
struct StripFunctions {
    GLuint (*createShader)(GLenum type) = nullptr;
    void (*shaderSource)(GLuint shader, GLsizei count, const char* const* text, const GLint* lengths) = nullptr;
    void (*compileShader)(GLuint shader) = nullptr;
    void (*getShaderiv)(GLuint shader, GLenum name, GLint* value) = nullptr;
    void (*deleteShader)(GLuint shader) = nullptr;
    GLuint (*createProgram)() = nullptr;
    void (*attachShader)(GLuint program, GLuint shader) = nullptr;
    void (*bindAttribLocation)(GLuint program, GLuint index, const char* name) = nullptr;
    void (*linkProgram)(GLuint program) = nullptr;
    void (*getProgramiv)(GLuint program, GLenum name, GLint* value) = nullptr;
    GLint (*getUniformLocation)(GLuint program, const char* name) = nullptr;
    void (*useProgram)(GLuint program) = nullptr;
    void (*uniform4fv)(GLint location, GLsizei count, const GLfloat* value) = nullptr;
    void (*genBuffers)(GLsizei count, GLuint* buffers) = nullptr;
    void (*bindBuffer)(GLenum target, GLuint buffer) = nullptr;
    void (*bufferData)(GLenum target, std::ptrdiff_t size, const void* data, GLenum usage) = nullptr;
    void (*genVertexArrays)(GLsizei count, GLuint* arrays) = nullptr;
    void (*bindVertexArray)(GLuint array) = nullptr;
    void (*enableVertexAttribArray)(GLuint index) = nullptr;
    void (*vertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer) = nullptr;
    void (*drawArrays)(GLenum mode, GLint first, GLsizei count) = nullptr;
    void (*disable)(GLenum capability) = nullptr;
    void (*scissor)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;
};

struct Strips {
    StripFunctions gl;
    GLuint program = 0;
    // -1 is what OpenGL gives for a uniform it can't find, so the initial value means "not found"
    // as well.
    GLint colour = -1;
    GLuint buffer = 0;
    GLuint vertexArray = 0;
    LineAccess access;
};

Strips strips;

// The chain stops at the first function that is missing, which leaves the table partly filled; the
// caller then gives up on it altogether.
bool resolveAll(GlProcLookup lookup, StripFunctions& gl) {
    return resolveGl(lookup, "glCreateShader", gl.createShader) && resolveGl(lookup, "glShaderSource", gl.shaderSource) &&
           resolveGl(lookup, "glCompileShader", gl.compileShader) && resolveGl(lookup, "glGetShaderiv", gl.getShaderiv) &&
           resolveGl(lookup, "glDeleteShader", gl.deleteShader) && resolveGl(lookup, "glCreateProgram", gl.createProgram) &&
           resolveGl(lookup, "glAttachShader", gl.attachShader) &&
           resolveGl(lookup, "glBindAttribLocation", gl.bindAttribLocation) &&
           resolveGl(lookup, "glLinkProgram", gl.linkProgram) && resolveGl(lookup, "glGetProgramiv", gl.getProgramiv) &&
           resolveGl(lookup, "glGetUniformLocation", gl.getUniformLocation) &&
           resolveGl(lookup, "glUseProgram", gl.useProgram) && resolveGl(lookup, "glUniform4fv", gl.uniform4fv) &&
           resolveGl(lookup, "glGenBuffers", gl.genBuffers) && resolveGl(lookup, "glBindBuffer", gl.bindBuffer) &&
           resolveGl(lookup, "glBufferData", gl.bufferData) && resolveGl(lookup, "glGenVertexArrays", gl.genVertexArrays) &&
           resolveGl(lookup, "glBindVertexArray", gl.bindVertexArray) &&
           resolveGl(lookup, "glEnableVertexAttribArray", gl.enableVertexAttribArray) &&
           resolveGl(lookup, "glVertexAttribPointer", gl.vertexAttribPointer) &&
           resolveGl(lookup, "glDrawArrays", gl.drawArrays) && resolveGl(lookup, "glDisable", gl.disable) &&
           resolveGl(lookup, "glScissor", gl.scissor);
}

// Returns 0 on failure, which is never the name of a real shader. The null lengths tell OpenGL
// that the source ends at its terminating zero.
GLuint compiled(const StripFunctions& gl, GLenum type, const char* source) {
    const GLuint shader = gl.createShader(type);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint status = 0;
    gl.getShaderiv(shader, kCompileStatus, &status);
    if (status == 0) {
        gl.deleteShader(shader);
        return 0;
    }
    return shader;
}

bool buildProgram(Strips& into) {
    const StripFunctions& gl = into.gl;
    const GLuint vertex = compiled(gl, kVertexShader, kVertexSource);
    const GLuint fragment = compiled(gl, kFragmentShader, kFragmentSource);
    if (vertex == 0 || fragment == 0) return false;
    into.program = gl.createProgram();
    gl.attachShader(into.program, vertex);
    gl.attachShader(into.program, fragment);
    // A location binding takes effect only at the next link, so this has to come before
    // linkProgram().
    gl.bindAttribLocation(into.program, kPosition, "position");
    gl.linkProgram(into.program);
    // Deleting an attached shader only marks it: it lives on until the program lets go of it, so
    // the linked program isn't harmed.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);
    GLint status = 0;
    gl.getProgramiv(into.program, kLinkStatus, &status);
    into.colour = gl.getUniformLocation(into.program, "colour");
    // A failed link also gives no uniform location, and a program without `colour` could not tell
    // the strips apart, so both are required.
    return status != 0 && into.colour >= 0;
}

// Opaque colours: no blending, which software GL would pay for pixel by pixel.
void drawStrips(const GlLines& lines) {
    // Changes the current program, vertex array, array buffer, blending and scissor box and
    // restores none of them, so whoever draws next must set its own.
    const StripFunctions& gl = strips.gl;
    gl.useProgram(strips.program);
    gl.bindVertexArray(strips.vertexArray);
    gl.bindBuffer(kArrayBuffer, strips.buffer);
    // Replaces the buffer's whole store, so its size follows the frame's points: 3 points are 6
    // floats, 24 bytes. The layout kept in the vertex array stays valid, as it names the buffer
    // and not its store.
    gl.bufferData(kArrayBuffer, static_cast<std::ptrdiff_t>(lines.points.size() * sizeof(float)), lines.points.data(),
                  kStreamDraw);
    gl.disable(GL_BLEND);
    // Sets only the rectangle; it clips nothing unless the scissor test is already enabled.
    gl.scissor(lines.scissor[0], lines.scissor[1], lines.scissor[2], lines.scissor[3]);
    for (const LineStrip& strip : lines.strips) {
        gl.uniform4fv(strips.colour, 1, strip.rgba);
        // first and count are in points, not floats: first = 4 and count = 3 joins points 4, 5 and
        // 6 with two segments. Separate draws keep one strip's end from being joined to the next
        // one's start.
        gl.drawArrays(GL_LINE_STRIP, static_cast<GLint>(strip.first), static_cast<GLsizei>(strip.count));
    }
}

}  // namespace

const LineAccess* lineStripAccess(GlProcLookup lookup) {
    // Null here tells the caller to do without line strips. The order matters, as buildProgram()
    // calls through the pointers that resolveAll() has just filled.
    if (!resolveAll(lookup, strips.gl) || !buildProgram(strips)) return nullptr;
    const StripFunctions& gl = strips.gl;
    gl.genVertexArrays(1, &strips.vertexArray);
    gl.genBuffers(1, &strips.buffer);
    gl.bindVertexArray(strips.vertexArray);
    gl.bindBuffer(kArrayBuffer, strips.buffer);
    gl.enableVertexAttribArray(kPosition);
    // Records the buffer bound at this moment in the vertex array, so the buffer must be bound
    // first. The null pointer is then an offset of 0 into it, and each point is two floats with no
    // gap.
    gl.vertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl.bindVertexArray(0);
    gl.bindBuffer(kArrayBuffer, 0);
    strips.access.draw = drawStrips;
    return &strips.access;
}
