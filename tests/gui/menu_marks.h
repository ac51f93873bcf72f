// What a context menu shows besides its labels, read back from its draw list: the
// check marks of its checkable items and its separators, which are shapes rather than
// glyphs.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "headless_gui.h"

namespace menu_marks {

// Where window drew shapes in the style's colour (alpha aside): untextured ones only,
// or also lines, which may be drawn from the font atlas' line texture.
inline std::vector<ImVec2> shapesIn(const ImGuiWindow* window, ImGuiCol colour, bool untexturedOnly = true) {
    const ImU32 rgb = ImGui::GetColorU32(colour) & 0x00FFFFFFu;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<ImVec2> points;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        const bool untextured = vertex.uv.x == white.x && vertex.uv.y == white.y;
        if ((vertex.col & 0x00FFFFFFu) == rgb && (untextured || !untexturedOnly)) {
            points.push_back(vertex.pos);
        }
    }
    return points;
}

inline bool anyWithin(const std::vector<ImVec2>& points, const ImRect& rect) {
    for (const ImVec2& point : points) {
        if (rect.Contains(point)) return true;
    }
    return false;
}

// The labels (as IDs of menu) whose item carries a check mark: a shape in the text's
// colour inside the item's rectangle.
inline std::vector<std::string> checkedItems(const HeadlessGui& gui, ImGuiWindow* menu,
                                             const std::vector<std::string>& labels) {
    const std::vector<ImVec2> marks = shapesIn(menu, ImGuiCol_Text);
    std::vector<std::string> checked;
    for (const std::string& label : labels) {
        const auto item = gui.items().find(menu->GetID(label.c_str()));
        if (item != gui.items().end() && anyWithin(marks, item->second)) checked.push_back(label);
    }
    return checked;
}

}  // namespace menu_marks
