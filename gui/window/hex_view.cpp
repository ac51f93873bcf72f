/*
 * Draws the received bytes as hex rows through a list clipper, which formats only the rows in
 * sight.
 */
#include "gui/window/hex_view.h"

#include <imgui.h>

#include <string>

#include "gui/window/capture_controls.h"
#include "gui/views/hex_dump.h"

void drawHexView(MonitorState& state) {
    // The flag is true while the view is scrolled up from its end. The span must be taken first,
    // since the row count and the rows both come from it.
    takeHexSpan(state, ImGui::GetScrollY() < ImGui::GetScrollMaxY());
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(hexRowCount(state.hexSpan)), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::string text = hexViewRow(state.historyStore, state.hexSpan, static_cast<size_t>(row), state.showTimestamps);
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
        }
    }
    clipper.End();
}
