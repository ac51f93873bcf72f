// Runs the monitor window in a Dear ImGui context without backends: input goes in
// through ImGuiIO, widgets are found by their IDs, and what a window drew is read
// back from its draw list. One object at a time.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/window/monitor_state.h"

class HeadlessGui {
public:
    // The window drawn at a layout scale, on a display of its design size times scale.
    explicit HeadlessGui(MonitorState& state, float scale = 1.0f);
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // Draws at scale from the next frame on, as the program does after a change of the
    // window's content scale.
    void useScale(float scale);

    // NewFrame, the monitor window, Render, then what afterEachFrame was given.
    void frame();
    void afterEachFrame(std::function<void()> then) { afterFrame_ = std::move(then); }
    void frames(int count);

    // The ID of a widget of the monitor window, or of an entry of the open combo
    // popup (ImGui::Combo gives each entry an ID scope of its index).
    ImGuiID monitorId(const char* label) const;
    ImGuiID popupEntryId(const char* label) const;
    ImGuiID comboEntryId(int index, const char* label) const;
    // Whether the last frame drew the widget.
    bool drew(ImGuiID id) const;
    // A point on the widget: from its rectangle in the last frame, or found by moving
    // the mouse over the open popup until the widget is hovered.
    ImVec2 pointOn(ImGuiID id);

    void moveTo(ImVec2 point);  // one frame each
    void press(int button = 0);
    void release(int button = 0);
    // Move, press, release, and one frame more, in which a popup opened by the
    // click has found its place.
    void clickAt(ImVec2 point);
    void click(ImGuiID id);
    void rightClickAt(ImVec2 point);
    void type(const std::string& text);  // one frame
    // A key going down or up, queued as the GLFW backend queues it: a modifier key
    // with its modifier. No frame.
    void keyEvent(ImGuiKey key, bool down);
    void pressKey(ImGuiKey key);  // two frames: down, up
    void pressWithCtrl(ImGuiKey key);  // key pressed with Ctrl held: three frames
    void scroll(ImVec2 point, float wheel);  // one frame

    ImGuiWindow* monitorWindow() const;
    ImGuiWindow* historyWindow() const;
    ImGuiWindow* openPopup() const;
    // The popup opened last and still open: a combo's or a context menu.
    ImGuiWindow* topPopup() const;
    ImGuiWindow* tooltip() const;
    // The visible characters that the window drew in the last frame, in drawing
    // order; blanks and line ends draw nothing and so do not show.
    std::string glyphsDrawnBy(const ImGuiWindow* window) const;
    // The same, a string for each row of glyphs, top to bottom; glyphs outside ASCII
    // come as UTF-8. With a colour, only the glyphs drawn in it.
    std::vector<std::string> glyphRowsDrawnBy(const ImGuiWindow* window, ImU32 colour = 0) const;
    // Each glyph drawn, as UTF-8, with the colour it was drawn in.
    struct DrawnGlyph {
        std::string text;
        ImU32 colour;
        float top;  // the top of its row
    };
    std::vector<DrawnGlyph> glyphsWithColours(const ImGuiWindow* window) const;
    // Where each widget the monitor window submitted stood in the last frame.
    const std::map<ImGuiID, ImRect>& items() const { return items_; }

private:
    static void recordItem();

    MonitorState& state_;
    std::map<ImGuiID, ImRect> items_;
    std::function<void()> afterFrame_;
};
