#include "gui/window/context_menus.h"

#include <imgui.h>

#include <chrono>
#include <string>

#include "gui/window/capture_controls.h"
#include "gui/window/monitor_window.h"

namespace {

constexpr const char* kSendFieldMenuId = "##SendFieldMenu";

// A checkable item; true when it was chosen.
bool checkItem(const char* label, bool checked) {
    const bool chosen = ImGui::MenuItem(label, nullptr, checked);
    noteItem();
    return chosen;
}

bool item(const char* label) {
    const bool chosen = ImGui::MenuItem(label);
    noteItem();
    return chosen;
}

}  // namespace

void drawHistoryMenu(MonitorState& state) {
    if (!ImGui::BeginPopupContextWindow("##HistoryMenu", ImGuiPopupFlags_MouseButtonRight)) return;
    if (item("Copy history")) ImGui::SetClipboardText(historyCopyText(state).c_str());
    if (item("Save history")) pressSaveHistory(state, std::chrono::system_clock::now());
    if (item(loggingItemLabel(state.monitorSerial).c_str())) toggleLogging(state, std::chrono::system_clock::now());
    ImGui::Separator();
    if (checkItem("Full history", state.fullHistory.on)) toggleFullHistory(state);
    if (checkItem("Show timestamps", state.showTimestamps)) toggleTimestamps(state);
    if (checkItem("View as hex", state.hexView)) toggleHexView(state);
    ViewTextOptions& text = state.fullHistory.text;
    if (checkItem("Colours", text.colours)) text.colours = !text.colours;
    if (checkItem("CR starts a line", text.crStartsLine)) text.crStartsLine = !text.crStartsLine;
    ImGui::Separator();
    if (checkItem("DTR", state.monitorSerial.dtr())) toggleDtr(state);
    if (checkItem("RTS", state.monitorSerial.rts())) toggleRts(state);
    if (item("Reset device")) pressResetDevice(state);
    ImGui::EndPopup();
}

void drawSendFieldMenu(MonitorState& state, bool fieldHovered) {
    if (fieldHovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup(kSendFieldMenuId, 0);
    if (!ImGui::BeginPopup(kSendFieldMenuId, 0)) return;
    if (checkItem("Send as hex", state.sendAsHex)) state.sendAsHex = !state.sendAsHex;
    ImGui::EndPopup();
}
