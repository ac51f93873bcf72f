/*
 * Draws the right-click menus and the two one-field popups with ImGui, and hands what is chosen to
 * the functions that act on it. The menus keep no state of their own: ticks are read from
 * MonitorState and its serial link whenever a menu is drawn. "Send file..." only sets a flag in
 * MonitorState; drawSendFileField opens its popup from that flag, so that the popup is opened and
 * begun in the same ID scope. Both field popups share beginFieldPopup, which leaves EndPopup to
 * its caller when it returns true.
 */
#include "gui/window/context_menus.h"

#include <imgui.h>

#include <chrono>
#include <string>

#include "gui/widgets/layout_scale.h"
#include "gui/window/capture_controls.h"
#include "gui/window/file_send.h"
#include "gui/window/line_controls.h"
#include "gui/window/monitor_window.h"
#include "gui/window/network_ports.h"
#include "gui/window/plot_controls.h"
#include "gui/window/sent_echo.h"

namespace {

constexpr const char* kSendFieldMenuId = "##SendFieldMenu";
constexpr const char* kSendFileId = "##SendFile";
constexpr float kSendFilePathWidth = 800;
constexpr const char* kNetworkPortId = "##NetworkPort";
constexpr float kNetworkUrlWidth = 400;

// Tab in the path field: the path completed as far as its folder allows.
int completeOnTab(ImGuiInputTextCallbackData* data) {
    // Other callback events leave the text as it is.
    if (data->EventFlag != ImGuiInputTextFlags_CallbackCompletion) return 0;
    const std::string completed = completePath(std::string(data->Buf, static_cast<size_t>(data->BufTextLen)));
    // BufSize counts the closing NUL, so a path of exactly BufSize characters does not fit either;
    // the typed text then stays unchanged.
    if (completed.size() >= static_cast<size_t>(data->BufSize)) return 0;
    // The text is replaced through ImGui's own calls, which keep its length and cursor in step:
    // the cursor ends up behind the completed path, ready for more typing.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, completed.c_str());
    return 0;
}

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

// "Line settings ▸" with a submenu for each setting, the line's own value ticked.
void drawLineSettingsMenu(MonitorState& state) {
    const bool open = ImGui::BeginMenu("Line settings");
    noteItem();
    // ImGui wants EndMenu only after a BeginMenu that returned true, hence the early return here
    // and the continue in the loop.
    if (!open) return;
    // One copy serves the whole menu, so a choice made below moves the tick when the menu is next
    // drawn, not halfway through this one.
    const serial::LineSettings line = state.monitorSerial.lineSettings();
    for (const LineSetting setting : kLineSettings) {
        const bool settingOpen = ImGui::BeginMenu(lineSettingLabel(setting));
        noteItem();
        if (!settingOpen) continue;
        const uint8_t value = lineSettingValue(line, setting);
        // The list is built anew while the submenu is open, so the 1.5 stop bits entry follows
        // what the link offers at that moment.
        for (const LineChoice& choice : lineChoices(setting, state.monitorSerial.offersOneAndHalfStopBits())) {
            if (checkItem(choice.label, choice.value == value)) chooseLineSetting(state, setting, choice.value);
        }
        ImGui::EndMenu();
    }
    ImGui::EndMenu();
}

// A popup of one text field, which has the keyboard, and its button.
struct FieldPopup {
    const char* id;
    const char* caption;
    const char* fieldId;
    const char* hint;  // or nullptr
    const char* button;
    // Before scaling: beginFieldPopup passes it through scaled.
    float width;
    // Added to EnterReturnsTrue, which beginFieldPopup sets for every field.
    ImGuiInputTextFlags flags;
    // Null when the flags ask for no callback, as for the network port.
    ImGuiInputTextCallback callback;
};

// Opens the popup while open asks for it, and begins it: false (open cleared) when it is
// not showing; else submitted tells of Enter in the field or a press on the button, and
// the caller ends the popup.
bool beginFieldPopup(const FieldPopup& field, bool& open, char* text, size_t size, bool& submitted) {
    // The flag stays true while the popup shows, so without the IsPopupOpen test the popup would
    // be opened afresh on every frame.
    if (open && !ImGui::IsPopupOpen(field.id)) ImGui::OpenPopup(field.id, 0);
    if (!ImGui::BeginPopup(field.id, 0)) {
        // ImGui closes a popup by itself on Escape or a click outside it. Clearing the flag here
        // keeps the next frame from opening it again.
        open = false;
        return false;
    }
    ImGui::TextUnformatted(field.caption);
    ImGui::SameLine();
    // Focus goes to the next widget, the text field, and only in the frame the popup appears;
    // asking on every frame would keep pulling the keyboard back to the field.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere(0);
    ImGui::SetNextItemWidth(scaled(field.width));
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | field.flags;
    const bool entered = ImGui::InputTextWithHint(field.fieldId, field.hint, text, size, flags, field.callback, nullptr);
    noteItem();
    ImGui::SameLine();
    const bool pressed = ImGui::Button(field.button, ImVec2(0, 0));
    noteItem();
    // Both results are gathered before this line because the button has to be drawn even in the
    // frame where Enter was pressed.
    submitted = entered || pressed;
    return true;
}

}  // namespace

void drawHistoryMenu(MonitorState& state) {
    if (!ImGui::BeginPopupContextWindow("##HistoryMenu", ImGuiPopupFlags_MouseButtonRight)) return;
    if (item("Copy history")) ImGui::SetClipboardText(historyCopyText(state).c_str());
    if (item("Save history")) pressSaveHistory(state, std::chrono::system_clock::now());
    if (item(loggingItemLabel(state.monitorSerial).c_str())) toggleLogging(state, std::chrono::system_clock::now());
    // The plot test comes first, so the item is not drawn at all while the plot is off.
    if (state.plot.on && item("Save plot data")) pressSavePlotData(state, std::chrono::system_clock::now());
    ImGui::Separator();
    if (checkItem("Full history", state.fullHistory.on)) toggleFullHistory(state);
    if (checkItem("Show timestamps", state.showTimestamps)) toggleTimestamps(state);
    if (checkItem("View as hex", state.hexView)) toggleHexView(state);
    // A reference, so the two toggles below write straight into the state.
    ViewTextOptions& text = state.fullHistory.text;
    if (checkItem("Colours", text.colours)) text.colours = !text.colours;
    if (checkItem("CR starts a line", text.crStartsLine)) text.crStartsLine = !text.crStartsLine;
    if (checkItem("Show sent", state.showSent)) toggleShowSent(state);
    if (checkItem("Plot", state.plot.on)) togglePlot(state);
    ImGui::Separator();
    drawLineSettingsMenu(state);
    // A raw TCP port carries bytes alone: its server's end has the lines.
    ImGui::BeginDisabled(!offersModemLines(state));
    // While disabled, these three are still drawn, with their ticks, but ImGui reports no press on
    // them, so none of the actions runs.
    if (checkItem("DTR", state.monitorSerial.dtr())) toggleDtr(state);
    if (checkItem("RTS", state.monitorSerial.rts())) toggleRts(state);
    if (item("Reset device")) pressResetDevice(state);
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

void drawSendFieldMenu(MonitorState& state, bool fieldHovered) {
    // Opening and beginning are separate here: the popup opens on the release of the right button
    // over the field, then BeginPopup shows it on later frames wherever the pointer is.
    if (fieldHovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup(kSendFieldMenuId, 0);
    if (!ImGui::BeginPopup(kSendFieldMenuId, 0)) return;
    if (checkItem("Send as hex", state.sendAsHex)) state.sendAsHex = !state.sendAsHex;
    // Three dots: the built-in font has no ellipsis glyph.
    if (item("Send file...")) state.sendFileFieldOpen = true;
    ImGui::EndPopup();
}

void drawSendFileField(MonitorState& state) {
    // ImGui draws only the part of a label before "##", so the button reads "Send" while its ID
    // stays distinct.
    const FieldPopup field{kSendFileId, "Send file:", "##SendFilePath", nullptr, "Send##SendFile", kSendFilePathWidth,
                           ImGuiInputTextFlags_CallbackCompletion, completeOnTab};
    bool submitted = false;
    if (!beginFieldPopup(field, state.sendFileFieldOpen, state.sendFilePath, sizeof state.sendFilePath, submitted)) return;
    if (submitted) sendTypedFile(state);
    // sendTypedFile clears the flag when the link took the file. After a refusal the popup stays
    // up with the path still in it, ready to be corrected.
    if (!state.sendFileFieldOpen) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void drawNetworkPortField(MonitorState& state) {
    const FieldPopup field{kNetworkPortId, "Network port:", "##NetworkUrl", "rfc2217://HOST:PORT or socket://HOST:PORT",
                           "Choose##NetworkPort", kNetworkUrlWidth, 0, nullptr};
    bool submitted = false;
    if (!beginFieldPopup(field, state.networkFieldOpen, state.networkUrl, sizeof state.networkUrl, submitted)) return;
    if (submitted) enterNetworkPort(state);
    // The flag alone decides: after a submit the popup stays up unless networkFieldOpen has been
    // cleared by then.
    if (!state.networkFieldOpen) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
