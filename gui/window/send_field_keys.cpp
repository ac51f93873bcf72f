#include "gui/window/send_field_keys.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

void replaceText(ImGuiInputTextCallbackData& data, const std::string& text) {
    data.DeleteChars(0, data.BufTextLen);
    // A line sent from the field fits it; one from an edited settings file may not, and
    // is cut before the character that does not fit.
    size_t length = std::min(text.size(), static_cast<size_t>(data.BufSize - 1));
    while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    data.InsertChars(0, text.c_str(), text.c_str() + length);
}

void caretToEnd(ImGuiInputTextCallbackData& data) {
    data.CursorPos = data.BufTextLen;
    data.SelectionStart = data.BufTextLen;
    data.SelectionEnd = data.BufTextLen;
}

}  // namespace

ImGuiInputTextFlags sendFieldFlags(const MonitorState& state) {
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory;
    if (state.caretToEnd) flags |= ImGuiInputTextFlags_CallbackAlways;
    return flags;
}

int sendFieldCallback(ImGuiInputTextCallbackData* data) {
    MonitorState& state = *static_cast<MonitorState*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        const std::optional<std::string> line = data->EventKey == ImGuiKey_UpArrow
                                                    ? state.recall.older(std::string(data->Buf, data->BufTextLen))
                                                    : state.recall.newer();
        if (line) replaceText(*data, *line);
    }
    // Activated by focus, Dear ImGui selects the whole text: the next key would replace it.
    if (state.caretToEnd) {
        caretToEnd(*data);
        state.caretToEnd = false;
    }
    return 0;
}

void refocusFieldAfterSend(MonitorState& state) {
    // A focus that did not come (a popup took it) leaves a later click's caret alone.
    if (!ImGui::IsItemActive()) state.caretToEnd = false;
    if (!state.refocusField) return;
    state.refocusField = false;
    ImGui::SetKeyboardFocusHere(-1);
    state.inputArmed = true;
    state.caretToEnd = true;
}
