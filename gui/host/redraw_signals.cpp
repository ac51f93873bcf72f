#include "gui/host/redraw_signals.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

namespace {

// Dear ImGui's blink: the cursor shows while its timer is at most 0 and for the first
// 0.8 s of every 1.2 s after that.
constexpr float kBlinkCycle = 1.20f;
constexpr float kBlinkShown = 0.80f;
// Wake a little after the edge, so that the frame surely lands past it.
constexpr double kPastTheEdge = 0.002;

}  // namespace

bool inputHeldDown() {
    const ImGuiIO& io = ImGui::GetIO();
    for (const bool down : io.MouseDown) {
        if (down) return true;
    }
    for (const ImGuiKeyData& key : io.KeysData) {
        if (key.Down) return true;
    }
    return false;
}

bool inputStillQueued() { return !GImGui->InputEventsQueue.empty(); }

double secondsUntilCursorBlinks() {
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    const ImGuiInputTextState& field = context.InputTextState;
    if (!context.IO.ConfigInputTextCursorBlink || context.ActiveId == 0 || field.ID != context.ActiveId) {
        return std::numeric_limits<double>::infinity();
    }
    const float timer = field.CursorAnim;
    if (timer <= 0.0f) return static_cast<double>(kBlinkShown - timer) + kPastTheEdge;
    const float phase = std::fmod(timer, kBlinkCycle);
    const float edge = phase <= kBlinkShown ? kBlinkShown : kBlinkCycle;
    return static_cast<double>(edge - phase) + kPastTheEdge;
}
