// The GUI host: binds Dear ImGui's GLFW and OpenGL 3 backends to the window and
// brackets every frame. Update builds the monitor window (monitor_window.cpp) over the
// state that main hands it.
// The entry creates the GUI context before Init; Shutdown destroys it.
#pragma once

#include "gui/drawing/painter.h"
#include "gui/host/glyph_fallback.h"
#include "gui/window/monitor_state.h"

struct GLFWwindow;

class UseImGUI {
public:
    explicit UseImGUI(MonitorState& state) : state_(state) {}
    virtual ~UseImGUI() = default;

    // False when a backend could not be initialised; the frames need both.
    bool Init(GLFWwindow* window, const char* glslVersion);
    void NewFrame();
    virtual void Update();
    // NewFrame and Update; built twice when the first build found the followed history
    // grown by rows its scroll did not reach yet, so that new text shows at the end in
    // the frame that draws it.
    void BuildFrame();
    // Paints the frame built: with the painter when there is one (which also shows it),
    // else straight into the bound framebuffer.
    void Render();
    void usePainter(Painter* painter) { painter_ = painter; }
    // Seconds until a frame is due to load glyphs that wait (infinity when none wait, or
    // while the font worker builds): the loop must draw one then though nothing else changes.
    double secondsUntilGlyphsLoad() const;
    // The font worker has built an atlas with new glyphs, which the next frame shows (the
    // worker wakes the loop's wait for it).
    bool glyphsLoaded() const;
    void Shutdown();

private:
    // Glyphs the font lacks: between frames, an atlas the font worker built with them is
    // put in use, and glyphs that text needs set it to work.
    void loadMissingGlyphs();

    MonitorState& state_;
    Painter* painter_ = nullptr;
    GlyphFallback glyphs_;
    // When the font worker may start on the glyphs that wait.
    std::chrono::steady_clock::time_point nextFontBuild() const;

    std::chrono::steady_clock::time_point fontBuildStarted_;
};
