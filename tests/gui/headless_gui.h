// Runs the monitor window in a Dear ImGui context without backends: input goes in
// through ImGuiIO, widgets are found by their IDs, and what a window drew is read
// back from its draw list. One object at a time.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <vector>

#include "gui/monitor_state.h"

class HeadlessGui {
public:
    explicit HeadlessGui(MonitorState& state);
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // NewFrame, the monitor window, Render.
    void frame();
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
    void press();
    void release();
    // Move, press, release, and one frame more, in which a popup opened by the
    // click has found its place.
    void clickAt(ImVec2 point);
    void click(ImGuiID id);
    void type(const std::string& text);  // one frame
    void pressKey(ImGuiKey key);  // two frames: down, up
    void scroll(ImVec2 point, float wheel);  // one frame

    ImGuiWindow* monitorWindow() const;
    ImGuiWindow* historyWindow() const;
    ImGuiWindow* openPopup() const;
    ImGuiWindow* tooltip() const;
    // The visible characters that the window drew in the last frame, in drawing
    // order; blanks and line ends draw nothing and so do not show.
    std::string glyphsDrawnBy(const ImGuiWindow* window) const;
    // The same, a string for each row of glyphs, top to bottom; glyphs outside ASCII
    // come as UTF-8.
    std::vector<std::string> glyphRowsDrawnBy(const ImGuiWindow* window) const;

private:
    static void recordItem();

    MonitorState& state_;
    std::map<ImGuiID, ImRect> items_;
};
