/*
 * Puts an invisible item between two widgets, each SameLine keeping the row going.
 */
#include "gui/widgets/same_line_spacer.h"

#include <imgui.h>

void sameLineSpacer(float width) {
    ImGui::SameLine();
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::SameLine();
}
