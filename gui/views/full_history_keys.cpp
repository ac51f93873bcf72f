#include "gui/views/full_history_keys.h"

#include <imgui.h>

namespace {

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(key, true); }

}  // namespace

bool findChordPressed() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.KeyCtrl && !io.KeyAlt && ImGui::IsKeyPressed(ImGuiKey_F, false);
}

ViewKeys readViewKeys(bool viewFocused, bool typing) {
    const ImGuiIO& io = ImGui::GetIO();
    ViewKeys keys;
    const bool ctrl = io.KeyCtrl && !io.KeyAlt;
    if (typing) return keys;
    keys.selectAll = viewFocused && ctrl && ImGui::IsKeyPressed(ImGuiKey_A, false);
    keys.copy = viewFocused && ctrl && ImGui::IsKeyPressed(ImGuiKey_C, false);
    if (ctrl && pressed(ImGuiKey_Home)) keys.move = ViewMove::Start;
    if (ctrl && pressed(ImGuiKey_End)) keys.move = ViewMove::End;
    if (pressed(ImGuiKey_PageUp)) keys.move = ViewMove::PageUp;
    if (pressed(ImGuiKey_PageDown)) keys.move = ViewMove::PageDown;
    return keys;
}
