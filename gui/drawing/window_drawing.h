// How the window's frames are drawn: by the GL, into its kept framebuffer, or where the GL
// renders in software on a local X server, by the software painter straight into memory
// shared with the server, the GL left unused. SERIAL_MONITOR_DRAWING=gl or =software in the
// environment asks for one (software still needs the shared memory).
#pragma once

#include <memory>

#include "gui/drawing/gl_loader.h"
#include "gui/drawing/painter.h"

struct GLFWwindow;
class Presenter;
class SoftwareSurface;

enum class DrawingPath { gl, software };

// `setting`: the environment's SERIAL_MONITOR_DRAWING (null when unset); `softwareGl`: the
// GL renders on the CPU; `sharedMemory`: the window's pixels can be shared with its server.
DrawingPath chooseDrawingPath(const char* setting, bool softwareGl, bool sharedMemory);

// What draws the frames, with what it draws through; main keeps it for the whole run.
struct WindowDrawing {
    DrawingPath path = DrawingPath::gl;
    std::unique_ptr<SoftwareSurface> surface;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<Painter> painter;
    WindowDrawing();
    WindowDrawing(WindowDrawing&&) noexcept;
    ~WindowDrawing();
};

// Before the GUI host starts, which it tells what renders (renderer_backend.h); sets the
// backgrounds' fills and the plot's lines up for the path. The context must be current.
WindowDrawing windowDrawing(GLFWwindow* window, const GlFunctions& gl, const float clearColor[4]);
