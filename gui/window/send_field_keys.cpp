#include "gui/window/send_field_keys.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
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

// Dear ImGui drops the characters of the frame in which focus activates a field, so a
// field that a send has just deactivated is made active again at once, holding text,
// its caret after it and no undo steps of the text before (they would point past it).
// False when Dear ImGui holds no editing state of the field to take up.
bool holdField(ImGuiID id, const char* text) {
    ImGuiInputTextState* field = ImGui::GetInputTextState(id);
    if (field == nullptr || field->BufCapacityA <= 0) return false;
    const char* end = text;
    field->TextW.resize(field->BufCapacityA + 1);
    field->CurLenW = ImTextStrFromUtf8(field->TextW.Data, field->TextW.Size, text, nullptr, &end);
    field->CurLenA = static_cast<int>(end - text);
    field->TextA.resize(field->CurLenA + 1);
    std::memcpy(field->TextA.Data, text, static_cast<size_t>(field->CurLenA));
    field->TextA[field->CurLenA] = '\0';
    field->TextAIsValid = true;
    // Escape goes back to this text, as to the text a field had when it was clicked.
    field->InitialTextA = field->TextA;
    ImStb::STB_TexteditState& edit = field->Stb;
    edit.undostate.undo_point = 0;
    edit.undostate.undo_char_point = 0;
    edit.undostate.redo_point = IMSTB_TEXTEDIT_UNDOSTATECOUNT;
    edit.undostate.redo_char_point = IMSTB_TEXTEDIT_UNDOCHARCOUNT;
    edit.cursor = edit.select_start = edit.select_end = field->CurLenW;
    field->CursorFollow = true;
    field->CursorAnimReset();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::SetActiveID(id, window);
    ImGui::SetFocusID(id, window);
    return true;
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

void noteFieldReplaced(MonitorState& state, const char* fieldLabel) {
    // The frame after the field was last drawn still names it active.
    const ImGuiID active = ImGui::GetActiveID();
    if (active != 0) state.refocusField = active == ImGui::GetID(fieldLabel);
}

void refocusFieldAfterSend(MonitorState& state) {
    // A focus that did not come (a popup took it) leaves a later click's caret alone.
    if (!ImGui::IsItemActive()) state.caretToEnd = false;
    if (!state.refocusField) return;
    state.refocusField = false;
    state.inputArmed = true;
    if (holdField(ImGui::GetItemID(), state.inputText)) return;
    // Never edited yet: focus activates it in the next frame.
    ImGui::SetKeyboardFocusHere(-1);
    state.caretToEnd = true;
}
